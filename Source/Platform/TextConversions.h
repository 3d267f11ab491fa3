#pragma once

#include <string>

class QString;

namespace Util {

// Narrow texts are UTF-8. Wide texts hold one UTF-16 code unit per element when they come from
// ToWide; ToUtf8 also accepts whole code points (UTF-32 elements, as Qt's toStdWString gives).

// Ill-formed input never fails: each offending element becomes "?".
std::string ToUtf8(const std::wstring& text);
// Ill-formed UTF-8 never fails: the first byte of each ill-formed sequence becomes "?" and the
// bytes after it are decoded again. Code points above U+FFFF become surrogate pairs.
std::wstring ToWide(const std::string& text);

// Conversions from the platform string at the system boundary (Qt's string).
std::string ToStdString(const QString& text);
// One UTF-32 code point per element.
std::wstring ToStdWString(const QString& text);

// Every "\" becomes "/" in place.
void ReplaceBackslashes(std::string& text);
void ReplaceBackslashes(std::wstring& text);
// Every "/" becomes "\" in place.
void ReplaceSlashes(std::string& text);
void ReplaceSlashes(std::wstring& text);

}  // namespace Util
