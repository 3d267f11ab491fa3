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

// The program's own files open, and only those: the same path spelt otherwise, a neighbour or a
// parent folder stays refused.
TEST(ExternalLinkGuardOwnFilesTest, OnlyTheNamedFilesOpen) {
    const QList<QUrl> own{QUrl::fromLocalFile("/usr/share/Corvane/LICENSES.html")};
    EXPECT_EQ(ExternalLinkGuard::Check("file:///usr/share/Corvane/LICENSES.html", own), own.front());
    for (const char* refused : {"file:///usr/share/Corvane/../Corvane/LICENSES.html", "file:///usr/share/Corvane/model",
                                "file:///usr/share/Corvane/", "file:///usr/share/Corvane/LICENSES.html/x",
                                "file://host/usr/share/Corvane/LICENSES.html", "/usr/share/Corvane/LICENSES.html"}) {
        EXPECT_FALSE(ExternalLinkGuard::Check(refused, own).isValid()) << refused;
    }
    EXPECT_FALSE(ExternalLinkGuard::Check("file:///usr/share/Corvane/LICENSES.html").isValid());
}

}  // namespace
}  // namespace Corvane
