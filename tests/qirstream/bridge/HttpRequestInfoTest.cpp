#include "qirstream/bridge/HttpRequestInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace qirstream {
namespace {

TEST(HttpRequestInfo, ConstructorOrderAndDefaults) {
    HttpRequestInfo record("PUT", "https://127.0.0.1/api/", "{}");
    EXPECT_EQ(record.GetMethod(), "PUT");
    EXPECT_EQ(record.GetUrl(), "https://127.0.0.1/api/");
    EXPECT_EQ(record.GetBody(), "{}");
    EXPECT_EQ(record.GetConnectTimeout(), 10);
    EXPECT_EQ(record.GetReceiveTimeout(), 30);
    EXPECT_EQ(record.GetRequestTimeout(), 300);
    EXPECT_TRUE(record.GetLoggingEnabled());
    EXPECT_EQ(record.GetSecurityLevel(), 0);
    EXPECT_TRUE(record.GetSslVerificationEnabled());
    EXPECT_FALSE(record.GetMd5DigestGenerationEnabled());
    EXPECT_EQ(record.GetStatusCode(), 0);
    EXPECT_FALSE(record.GetSuccess());
    EXPECT_FALSE(record.IsFinished());
}

TEST(HttpRequestInfo, StartFinishCycle) {
    HttpRequestInfo record;
    int callbacks = 0;
    record.SetCallback([&] { ++callbacks; });
    EXPECT_TRUE(record.TryStart());
    EXPECT_FALSE(record.TryStart());  // already in flight
    EXPECT_FALSE(record.IsFinished());
    record.Finish();
    EXPECT_TRUE(record.IsFinished());
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(record.TryStart());  // a finished record can run again
    EXPECT_FALSE(record.IsFinished());
    record.Finish();
    record.WaitUntilFinished();  // returns at once
    EXPECT_EQ(callbacks, 2);
}

TEST(HttpRequestInfo, FinishWithoutStartRunsCallback) {
    HttpRequestInfo record;
    bool called = false;
    record.SetCallback([&] { called = true; });
    record.Finish();
    EXPECT_TRUE(called);
    EXPECT_TRUE(record.IsFinished());
}

TEST(HttpRequestInfo, OneFinishReleasesEveryWaiter) {
    HttpRequestInfo record;
    ASSERT_TRUE(record.TryStart());
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&] {
            record.WaitUntilFinished();
            ++released;
        });
    }
    // The callback runs without the record lock: it may query the record itself.
    bool finishedSeenInCallback = false;
    record.SetCallback([&] { finishedSeenInCallback = record.IsFinished(); });
    record.SetStatusCode(204);
    record.Finish();
    for (auto& waiter : waiters) {
        waiter.join();
    }
    EXPECT_EQ(released.load(), 4);
    EXPECT_TRUE(finishedSeenInCallback);
}

}  // namespace
}  // namespace qirstream
