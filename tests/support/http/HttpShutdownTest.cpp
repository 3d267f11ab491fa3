#include "HttpTestSupport.h"
#include "common/http/HttpTestPeer.h"
#include "common/sim/ChildProcess.h"

#include <gtest/gtest.h>

#include <string>

using corvane::test::ChildProcess;
using corvane::test::HttpTestPeer;
using corvane::test::test_pki_dir;

// A process that used the HTTP layer (here qir-http over TLS, whose connection stays open for
// reuse until the end) frees every TLS allocation before it exits: in the sanitizer builds the
// leak checker runs at each exit and would fail the tool. Several runs, since a late release
// shows only now and then.
TEST(HttpShutdownTest, AToolThatUsedTlsExitsWithNothingLeft) {
    ASSERT_FALSE(test_pki_dir().empty());
    HttpTestPeer peer(HttpTestPeer::TlsFiles{test_pki_dir() + "/leaf-bridge-a.pem", test_pki_dir() + "/leaf-bridge-a.key"});
    const std::string tool = std::string(CORVANE_BINARY_DIR) + "/bin/qir-http";
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        const auto result = ChildProcess::run({tool, "-k", "GET", peer.url("/echo")}, "", std::chrono::seconds(60));
        EXPECT_EQ(result.exit_code, 0) << result.output;
        EXPECT_EQ(result.output.find("LeakSanitizer"), std::string::npos) << result.output;
        EXPECT_NE(result.output.find("status: 200"), std::string::npos) << result.output;
    }
}
