#include "Source/UI/ExternalLinkGuard.h"

#include <gtest/gtest.h>

namespace Corvane {
namespace {

struct LinkCase {
    const char* link;
    bool opens;
};

class ExternalLinkGuardTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(ExternalLinkGuardTest, OnlyHttpsPagesAndMailAddressesOpen) {
    const QUrl url = ExternalLinkGuard::Check(QString::fromUtf8(GetParam().link));
    EXPECT_EQ(url.isValid(), GetParam().opens) << GetParam().link;
    if (GetParam().opens) {
        EXPECT_EQ(url, QUrl(QString::fromUtf8(GetParam().link).trimmed()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Links, ExternalLinkGuardTest,
    ::testing::Values(LinkCase{"https://dravlen.example/support", true}, LinkCase{"HTTPS://dravlen.example/", true},
                      LinkCase{"  https://dravlen.example/a?b=c#d  ", true}, LinkCase{"mailto:help@dravlen.example", true},
                      LinkCase{"http://dravlen.example/", false}, LinkCase{"file:///etc/passwd", false},
                      LinkCase{"file:/home/user/.ssh/id_rsa", false}, LinkCase{"javascript:alert(1)", false},
                      LinkCase{"smb://host/share", false}, LinkCase{"corvane://open", false},
                      LinkCase{"/usr/bin/xterm", false}, LinkCase{"https://", false}, LinkCase{"https:///path", false},
                      LinkCase{"mailto:", false}, LinkCase{"", false}, LinkCase{"https://exa mple.com", false}));

}  // namespace
}  // namespace Corvane
