#include "qirsdk/mdns/MDNSResponder.h"

#include <gtest/gtest.h>

#include <chrono>

namespace qirsdk {
namespace {

// A responder without an interface: it checks and keeps requests, but sends nothing.
MDNSResponder::Transport nowhere() {
    return MDNSResponder::Transport{"224.0.0.251", 5353, [] { return std::unique_ptr<support::NetworkInterface>(); }};
}

TEST(MDNSResponder, StartsCheckTheirNamesAsDnsSdDoes) {
    MDNSResponder responder(nowhere());
    DNSServiceRef reference = nullptr;
    EXPECT_EQ(responder.browse(&reference, 0, 0, "", "local.", nullptr, nullptr), kDNSServiceErr_BadParam);
    EXPECT_EQ(reference, nullptr);
    EXPECT_EQ(responder.browse(&reference, 0, 0, "_qir._tcp", "", nullptr, nullptr), 0);  // empty domain: local.
    ASSERT_NE(reference, nullptr);
    responder.release(reference);

    DNSServiceRef resolve = nullptr;
    EXPECT_EQ(responder.resolve(&resolve, 0, 0, "Bridge", "_qir._tcp", "", nullptr, nullptr), kDNSServiceErr_BadParam);
    EXPECT_EQ(responder.resolve(&resolve, 0, 0, std::string(64, 'n').c_str(), "_qir._tcp", "local.", nullptr, nullptr),
              kDNSServiceErr_BadParam);
    EXPECT_EQ(resolve, nullptr);
    EXPECT_EQ(responder.resolve(&resolve, 0, 0, "Bridge", "_qir._tcp", "local.", nullptr, nullptr), 0);
    responder.release(resolve);

    DNSServiceRef query = nullptr;
    EXPECT_NE(responder.query_record(&query, 0, 0, "host.local.", 1, 1, nullptr, nullptr), kDNSServiceErr_BadParam);
    responder.release(query);
}

TEST(MDNSResponder, ProcessWithoutAnInterfaceWaitsInsteadOfSpinning) {
    MDNSResponder responder(nowhere());
    const auto started = std::chrono::steady_clock::now();
    const std::clock_t cpu_started = std::clock();
    for (int i = 0; i < 5; ++i) {
        responder.process(std::chrono::milliseconds(40));
    }
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(190));
    EXPECT_LT(static_cast<double>(std::clock() - cpu_started) / CLOCKS_PER_SEC, 0.1);
}

}  // namespace
}  // namespace qirsdk
