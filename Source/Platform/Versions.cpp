#include "Source/Platform/Versions.h"

#include "Source/Platform/Log.h"

#include <sys/utsname.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>

namespace Util {
namespace {

// The standard base-10 reading: white space, one sign, digits up to the first other character.
bool ParsePart(const std::string& part, uint32_t& value) {
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(part.c_str(), &end, 10);
    if (end == part.c_str() || errno == ERANGE || number < INT_MIN || number > INT_MAX) {
        return false;
    }
    value = static_cast<uint32_t>(static_cast<int32_t>(number));
    return true;
}

void ReadPart(const std::string& text, const std::string& part, uint32_t& value) {
    if (!ParsePart(part, value)) {
        value = 0;
        Log("Error wrong version string %s\n", text.c_str());
    }
}

std::string KernelRelease() {
    utsname name{};
    if (uname(&name) != 0) {
        return {};
    }
    return name.release;
}

std::string OsReleaseValue(const std::string& key) {
    std::ifstream file("/etc/os-release");
    std::string line;
    while (std::getline(file, line)) {
        if (line.compare(0, key.size() + 1, key + "=") != 0) {
            continue;
        }
        std::string value = line.substr(key.size() + 1);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return value;
    }
    return {};
}

}  // namespace

void ParseVersion(const std::string& text, uint32_t& major, uint32_t& minor, uint32_t& patch, uint32_t& build) {
    major = minor = patch = build = 0;
    std::array<std::size_t, 3> dots{std::string::npos, std::string::npos, std::string::npos};
    std::size_t found = text.find('.');
    for (std::size_t index = 0; index < dots.size() && found != std::string::npos; ++index) {
        dots[index] = found;
        if (found + 1 >= text.size()) {
            break;
        }
        found = text.find('.', found + 1);
    }
    const auto between = [&text](std::size_t from, std::size_t to) {
        return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
    };

    if (dots[0] == std::string::npos) {
        ReadPart(text, text, major);
        return;
    }
    ReadPart(text, between(0, dots[0]), major);
    ReadPart(text, between(dots[0] + 1, dots[1]), minor);
    if (dots[1] == std::string::npos) {
        return;
    }
    ReadPart(text, between(dots[1] + 1, dots[2]), patch);
    if (dots[2] == std::string::npos) {
        return;
    }
    ReadPart(text, text.substr(dots[2] + 1), build);
}

int32_t CompareVersions(const std::string& first, const std::string& second) {
    std::array<uint32_t, 4> left{};
    std::array<uint32_t, 4> right{};
    ParseVersion(first, left[0], left[1], left[2], left[3]);
    ParseVersion(second, right[0], right[1], right[2], right[3]);
    for (std::size_t index = 0; index < left.size(); ++index) {
        if (left[index] != right[index]) {
            return left[index] > right[index] ? static_cast<int32_t>(4 - index) : -1;
        }
    }
    return 0;
}

bool IsOSVersionAtLeast(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    uint32_t major = 0, minor = 0, patch = 0, build = 0;
    ParseVersion(text, major, minor, patch, build);
    if (major == 0 && minor == 0 && patch == 0 && build == 0) {
        return false;
    }
    // The kernel release reads as a version: 6.1.0-18-amd64 gives 6, 1, 0.
    uint32_t systemMajor = 0, systemMinor = 0, systemPatch = 0;
    const std::string release = KernelRelease();
    if (std::sscanf(release.c_str(), "%u.%u.%u", &systemMajor, &systemMinor, &systemPatch) < 1) {
        return false;
    }
    const std::array<uint32_t, 3> system{systemMajor, systemMinor, systemPatch};
    const std::array<uint32_t, 3> wanted{major, minor, patch};
    return system >= wanted;
}

std::string GetOSVersionString() {
    std::string name = OsReleaseValue("PRETTY_NAME");
    if (name.empty()) {
        name = "Linux";
    }
    const std::string release = KernelRelease();
    return release.empty() ? name : name + " (kernel " + release + ")";
}

}  // namespace Util
