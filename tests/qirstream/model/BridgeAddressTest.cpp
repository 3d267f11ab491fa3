#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeAddress.h"
#include "qirstream/model/BridgeSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qirstream {
namespace {

TEST(BridgeAddressTest, SplitGivesTheHostAndThePortApart)
{
    struct Case {
        std::string typed;
        bool valid;
        std::string host;
        std::string port;
    } cases[] = {
        {"192.168.1.2", true, "192.168.1.2", ""},
        {"127.0.0.1:18443", true, "127.0.0.1", "18443"},
        {"fe80::1", true, "fe80::1", ""},
        {"[fe80::1]", true, "fe80::1", ""},
        {"[fe80::1]:8443", true, "fe80::1", "8443"},
        {"127.0.0.1:", false, "", ""},
        {"127.0.0.1:0", false, "", ""},
        {"127.0.0.1:70000", false, "", ""},
        {"999.1.1.1", false, "", ""},
        {"bridge.local", false, "", ""},
        {"1.2.3.4;rm", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto parts = BridgeAddress::Split(c.typed);
        ASSERT_EQ(parts.has_value(), c.valid);
        if (parts) {
            EXPECT_EQ(parts->host, c.host);
            EXPECT_EQ(parts->port, c.port);
        }
    }
}

// A stored bridge is found whichever way the user types its address, and whichever form an older
// file kept it in.
TEST(BridgeAddressTest, AStoredBridgeIsFoundWhicheverWayTheAddressIsTyped)
{
    struct Case {
        std::string ip;
        std::string port;
        std::string typed;
        bool same;
    } cases[] = {
        {"127.0.0.1", "18443", "127.0.0.1:18443", true},
        {"127.0.0.1:18443", "", "127.0.0.1:18443", true},
        {"127.0.0.1", "18443", "127.0.0.1", false},
        {"127.0.0.1", "18443", "127.0.0.1:18444", false},
        {"127.0.0.1", "", "127.0.0.1:443", true},
        {"127.0.0.1", "443", "127.0.0.1", true},
        {"127.0.0.1", "", "127.0.0.2", false},
        {"fe80::1", "8443", "[fe80:0::1]:8443", true},
        {"fe80::1", "", "[FE80::1]", true},
        {"127.0.0.1:18443", "18443", "127.0.0.1:18443", false},
        {"", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ip + " / " + c.port + " / " + c.typed);
        EXPECT_EQ(BridgeAddress::IsSameAddress(c.ip, c.port, c.typed), c.same);
    }
}

TEST(BridgeAddressTest, ABridgeKeepsItsAddressInOneForm)
{
    auto settings = std::make_shared<BridgeSettings>();
    Bridge typed(settings);
    typed.SetAddress("127.0.0.1:18443");
    EXPECT_EQ(typed.GetIpAddress(), "127.0.0.1");
    EXPECT_EQ(typed.GetSslPort(), "18443");
    EXPECT_EQ(typed.GetBaseUrl().find("https://127.0.0.1:18443"), 0u) << typed.GetBaseUrl();

    typed.SetAddress("not an address");
    EXPECT_EQ(typed.GetIpAddress(), "not an address");
    EXPECT_EQ(typed.GetSslPort(), "");

    // An older record with "host:port" as its address reads into the same form.
    Bridge older(settings);
    older.DeserializeFromString(R"({"type":"qirstream.Bridge","IpAddress":"127.0.0.1:18443","SslPort":""})");
    EXPECT_EQ(older.GetIpAddress(), "127.0.0.1");
    EXPECT_EQ(older.GetSslPort(), "18443");
    EXPECT_TRUE(older.HasAddress("127.0.0.1:18443"));
}

}  // namespace
}  // namespace qirstream
