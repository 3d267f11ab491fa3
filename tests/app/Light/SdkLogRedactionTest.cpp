#include "Source/Light/SdkLogRedaction.h"

#include <gtest/gtest.h>

#include <string>

namespace Qir {
namespace {

TEST(SdkLogRedactionTest, BridgeUserNamesAndApplicationKeysAreMasked) {
    struct Case {
        std::string message;
        std::string logged;
    };
    const Case cases[] = {
        {"", ""},
        // The bridge user name in a path: 8 or more key characters after "/api/".
        {"GET /api/abcdefgh/lights", "GET /api/***/lights"},
        {"/api/ab-cd_EF12/x?y=1", "/api/***/x?y=1"},
        {"/api/aaaaaaaa and /api/bbbbbbbbbb", "/api/*** and /api/***"},
        {"/api//api/abcdefgh1", "/api//api/***"},
        // Shorter, it is a resource name such as "config".
        {"GET /api/abcdefg/lights", "GET /api/abcdefg/lights"},
        {"GET /api/config", "GET /api/config"},
        {"/api/", "/api/"},
        // The header's value, in any case, after any separator.
        {"qir-application-key: abcdef0123456789", "qir-application-key: ***"},
        {"QIR-Application-Key=abc-DEF_1 tail", "QIR-Application-Key=*** tail"},
        {"qir-application-key\"abc\"", "qir-application-key\"***\""},
        {"qir-application-key\xc3\xa9" "abc", "qir-application-key\xc3\xa9***"},
        {"qir-application-key: a qir-application-key: b", "qir-application-key: *** qir-application-key: ***"},
        {"qir-application-key=qir-application-key=abc", "qir-application-key=***=abc"},
        // No value after the separator: a '-' in it is all that could be a key.
        {"qir-application-key:", "qir-application-key:"},
        {"qir-application-key -: ", "qir-application-key ***: "},
        {"qir-application-ke: abc", "qir-application-ke: abc"},
    };
    for (const auto& [message, logged] : cases) {
        EXPECT_EQ(RedactSdkLogMessage(message), logged) << message;
    }
}

}  // namespace
}  // namespace Qir
