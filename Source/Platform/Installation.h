#pragma once

#include <string>

namespace Util {

// The program's version text: the build's version with every run of lower-case letters
// replaced by one "." (2.5.0b7 gives 2.5.0.7).
std::wstring GetAppVersion();
// The rule above, for any version text.
std::wstring MakeAppVersionText(const std::string& versionText);

// Names the calling thread; the handle is not used. The system keeps at most 15 bytes, so
// longer names are cut there.
void SetThreadName(void* threadHandle, const char* name);

}  // namespace Util
