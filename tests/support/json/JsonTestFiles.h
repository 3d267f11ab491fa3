#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace corvane::test {

// The whole content of a file, "" when it cannot be read.
inline std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file of the JSON tests' data folder.
inline std::string data_path(const char* name)
{
    return std::string(CORVANE_SOURCE_DIR) + "/tests/support/json/data/" + name;
}

} // namespace corvane::test
