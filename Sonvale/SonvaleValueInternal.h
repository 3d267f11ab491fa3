// Creation of values that only the plug-in makes (arrays, URLs, constants).
#pragma once

#include "Sonvale/SonvaleValue.h"

#include <cstddef>

namespace Sonvale {

// An array that holds one reference to each of count values; the caller's references are consumed.
SvTypeRef ArrayCreateTakingValues(SvTypeRef* values, std::size_t count);
SvTypeRef URLCreateWithPath(const char* path);
// A string that lives for the life of the plug-in; retain and release leave it alone.
SvStringRef ConstantString(const char* literal);

} // namespace Sonvale
