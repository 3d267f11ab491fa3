#include "support/helpers/DamagedFile.h"

#include <sys/stat.h>

#include <cstdio>

namespace support {

namespace {

bool name_taken(const std::string& name)
{
    struct stat status {};
    return ::lstat(name.c_str(), &status) == 0;
}

} // namespace

std::string damaged_file_name(const std::string& path)
{
    const std::string base = path + ".bad";
    std::string name = base;
    for (int number = 1; name_taken(name); ++number) {
        name = base + "." + std::to_string(number);
    }
    return name;
}

std::string keep_damaged_file(const std::string& path)
{
    const std::string kept = damaged_file_name(path);
    return std::rename(path.c_str(), kept.c_str()) == 0 ? kept : std::string();
}

} // namespace support
