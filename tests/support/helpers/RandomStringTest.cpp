#include "support/helpers/RandomString.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace support {
namespace {

const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

TEST(RandomString, LengthAndAlphabet) {
    EXPECT_EQ(random_string(0), "");
    const std::string text = random_string(32);
    ASSERT_EQ(text.size(), 32u);
    EXPECT_EQ(text.find_first_not_of(alphabet), std::string::npos) << text;
    EXPECT_NE(random_string(32), text);
}

TEST(RandomString, DrawsFromTheWholeAlphabet) {
    const std::string text = random_string(20000);
    const std::set<char> seen(text.begin(), text.end());
    EXPECT_EQ(seen, std::set<char>(alphabet.begin(), alphabet.end()));
}

TEST(RandomString, ConcurrentCallersShareOneGeneratorSafely) {
    constexpr int thread_count = 4;
    std::vector<std::string> results(thread_count);
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([t, &results] {
            for (int i = 0; i < 200; ++i) {
                results[t] += random_string(16);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<std::string> distinct;
    for (const std::string& result : results) {
        EXPECT_EQ(result.size(), 3200u);
        EXPECT_EQ(result.find_first_not_of(alphabet), std::string::npos);
        distinct.insert(result);
    }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(thread_count));
}

}  // namespace
}  // namespace support
