#include "Source/Analytics/AnonymousId.h"

#include "support/helpers/Digest.h"

#include <cstdio>

namespace Analytics {

namespace {

// Keeps ids apart from plain hashes of the same texts; it is no secret.
constexpr const char* kSalt = "5c0f9a31d2e84b76";

}  // namespace

std::string MakeAnonymousId(const std::string& text) {
    const std::string salted = kSalt + text;
    const std::string raw = support::sha256(salted, false);
    const auto* digest = reinterpret_cast<const unsigned char*>(raw.data());
    char id[37];
    std::snprintf(
        id, sizeof(id),
        "%02hhx%02hhx%02hhx%02hhx-%02hhx%02hhx-%02hhx%02hhx-%02hhx%02hhx-%02hhx%02hhx%02hhx%02hhx%02hhx%02hhx",
        digest[0], digest[1], digest[2], digest[3], digest[4], digest[5], digest[6], digest[7], digest[8], digest[9],
        digest[10], digest[11], digest[12], digest[13], digest[14], digest[15]);
    return id;
}

}  // namespace Analytics
