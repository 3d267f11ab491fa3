#pragma once

namespace corvane::test::walk {

// What the walks' update service answers when it offers an update: version 9.9.9.
inline constexpr const char* kUpdateOffered =
    R"({"updates":[{"version":99,"versionName":"9.9.9","binaryUrl":"https://localhost/p.zip",)"
    R"("md5":"0123456789abcdef0123456789abcdef","fileSize":1000,"releaseNotes":""}]})";

}  // namespace corvane::test::walk
