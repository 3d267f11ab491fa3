#include "qirstream/model/ApiVersion.h"

#include "qirstream/model/DigitRun.h"

#include <array>
#include <optional>
#include <string_view>

namespace qirstream {

namespace {

// Matches "(\d+)\.(\d+)\.(\d+)" at position; the digit runs are maximal,
// as the greedy groups take them.
std::optional<std::array<std::string_view, 3>> match_at(std::string_view text, std::size_t position)
{
    std::array<std::string_view, 3> groups;
    std::size_t cursor = position;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i > 0) {
            if (cursor >= text.size() || text[cursor] != '.') {
                return std::nullopt;
            }
            ++cursor;
        }
        const std::size_t length = DigitRun::Length(text, cursor);
        if (length == 0) {
            return std::nullopt;
        }
        groups[i] = text.substr(cursor, length);
        cursor += length;
    }
    return groups;
}

} // namespace

ApiVersion::ApiVersion(const std::string& version)
    : Version(version)
{
    Parse();
}

ApiVersion::ApiVersion(int major, int minor, int build)
    : Version(std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build))
    , Valid(true)
    , Major(major)
    , Minor(minor)
    , Build(build)
{
}

void ApiVersion::SetVersion(const std::string& version)
{
    Version = version;
    Parse();
}

void ApiVersion::Parse()
{
    const std::string_view text(Version);
    for (std::size_t position = 0; position < text.size(); ++position) {
        // A match can only begin where a digit run begins: starting inside a
        // run leaves the same continuation as starting at its front.
        if (!DigitRun::IsDigit(text[position]) || (position > 0 && DigitRun::IsDigit(text[position - 1]))) {
            continue;
        }
        auto groups = match_at(text, position);
        if (!groups) {
            continue;
        }
        auto major = DigitRun::ToInt((*groups)[0]);
        auto minor = DigitRun::ToInt((*groups)[1]);
        auto build = DigitRun::ToInt((*groups)[2]);
        if (!major || !minor || !build) {
            break; // out of range: not a usable version
        }
        Valid = true;
        Major = *major;
        Minor = *minor;
        Build = *build;
        return;
    }
    Valid = false;
}

bool operator<(const ApiVersion& a, const ApiVersion& b)
{
    if (a.GetMajor() != b.GetMajor()) {
        return a.GetMajor() < b.GetMajor();
    }
    if (a.GetMinor() != b.GetMinor()) {
        return a.GetMinor() < b.GetMinor();
    }
    return a.GetBuild() < b.GetBuild();
}

bool operator>=(const ApiVersion& a, const ApiVersion& b)
{
    return !(a < b);
}

} // namespace qirstream
