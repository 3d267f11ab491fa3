#pragma once

#include <cstdint>
#include <string>

namespace Util {

// Dotted version texts of up to four parts: major.minor.patch.build.

// Always writes all four parts. A part that is no number (or does not fit a signed 32-bit
// integer) logs "Error wrong version string %s\n" and becomes 0; the others are still read.
// Everything after the third dot is the build part, read up to its first non-digit.
void ParseVersion(const std::string& text, uint32_t& major, uint32_t& minor, uint32_t& patch, uint32_t& build);

// 4, 3, 2 or 1 when the first is newer in major, minor, patch or build; 0 when equal; -1 when older.
int32_t CompareVersions(const std::string& first, const std::string& second);

// Whether the running kernel release is at least major.minor.patch of the text (the build part
// is not compared). An empty text or 0.0.0.0 gives false.
bool IsOSVersionAtLeast(const std::string& text);

// The system's readable version: the distribution's PRETTY_NAME and the kernel release.
std::string GetOSVersionString();

}  // namespace Util
