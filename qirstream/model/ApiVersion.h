#pragma once

#include <string>

namespace qirstream {

// A bridge REST API version major.minor.build, ordered numerically.
class ApiVersion {
public:
    ApiVersion() = default;
    explicit ApiVersion(const std::string& version);
    ApiVersion(int major, int minor, int build);
    virtual ~ApiVersion() = default;

    // Replaces the text and parses it: the first "digits.digits.digits" in it
    // counts. Without one (or with a number too large for an int) the version
    // is not valid and the numbers keep their values.
    void SetVersion(const std::string& version);
    const std::string& GetVersion() const { return Version; }
    bool IsValid() const { return Valid; }
    int GetMajor() const { return Major; }
    int GetMinor() const { return Minor; }
    int GetBuild() const { return Build; }

private:
    void Parse();

    std::string Version;
    bool Valid = false;
    int Major = 0;
    int Minor = 0;
    int Build = 0;
};

bool operator<(const ApiVersion& a, const ApiVersion& b);
bool operator>=(const ApiVersion& a, const ApiVersion& b);

} // namespace qirstream
