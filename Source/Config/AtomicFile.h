#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace Corvane::Config {

// Replaces the file at `path` with the bytes: written to a temporary file in the same folder, flushed
// to disk and renamed into place, so that a crash or a full disk never leaves a half-written file.
// On failure the old file stays as it was and the result is false.
bool WriteFileAtomically(const std::string& path, const char* data, size_t length, mode_t mode);

// Reads a whole regular file of at most `maximumLength` bytes; false when it cannot be read.
bool ReadWholeFile(const std::string& path, size_t maximumLength, std::vector<char>& bytes);

}  // namespace Corvane::Config
