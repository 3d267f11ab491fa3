#pragma once

#include <string>

namespace support {

// A stored file that cannot be taken as it is (unreadable, cut short, not the document it should
// be, far too large) is moved aside before anything is saved in its place, so the user's data is
// never lost: "<path>.bad", or "<path>.bad.1", "<path>.bad.2", ... when that name is taken.

// The first free name beside `path`.
std::string damaged_file_name(const std::string& path);

// Renames the file (of any kind, readable or not) to damaged_file_name; the name it was kept as,
// or empty when it could not be moved.
std::string keep_damaged_file(const std::string& path);

} // namespace support
