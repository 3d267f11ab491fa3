#include "qirsdk/ipscan/BridgeDiscoveryIpscanPreCheck.h"

#include "common/log/LogSinkCapture.h"
#include "support/network/CMethodDelegate.h"
#include "support/network/CMethodDelegateDefault.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>

namespace qirsdk {
namespace {

// A socket table that plays the network: each address answers as scripted, and descriptors are
// numbered far above the 1024 that a descriptor set could hold.
class ScriptedNetwork : public support::CMethodDelegateDefault {
public:
    enum class Answer { accepts_at_once, accepts_later, refuses, silent };

    std::map<std::string, Answer> answers;
    bool sockets_fail = false;

    int socket(int, int, int) override {
        std::lock_guard<std::mutex> lock(mutex);
        if (sockets_fail) return -1;
        ++open;
        peak_open = std::max(peak_open, open);
        opened.notify_all();
        return next_fd++;
    }
    int close(int descriptor) override {
        std::lock_guard<std::mutex> lock(mutex);
        --open;
        closed.push_back(descriptor);
        return 0;
    }
    int set_nonblocking(int) override { return 0; }
    int connect(int descriptor, const sockaddr* address, socklen_t) override {
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof(text));
        std::lock_guard<std::mutex> lock(mutex);
        const Answer answer = answers.count(text) ? answers.at(text) : Answer::silent;
        by_descriptor[descriptor] = answer;
        if (answer == Answer::accepts_at_once) return 0;
        last_errno = EINPROGRESS;
        return -1;
    }
    int get_errno() override { return last_errno; }
    int poll(pollfd* descriptors, nfds_t count, int) override {
        std::lock_guard<std::mutex> lock(mutex);
        int ready = 0;
        for (nfds_t i = 0; i < count; ++i) {
            const Answer answer = by_descriptor[descriptors[i].fd];
            descriptors[i].revents = answer == Answer::accepts_later     ? POLLOUT
                                     : answer == Answer::refuses         ? POLLIN | POLLOUT | POLLERR | POLLHUP
                                     : answer == Answer::accepts_at_once ? POLLOUT
                                                                         : 0;
            ready += descriptors[i].revents != 0;
        }
        return ready;
    }

    std::mutex mutex;
    std::condition_variable opened;
    int next_fd = 5000;
    int open = 0;
    int peak_open = 0;
    int last_errno = 0;
    std::vector<int> closed;
    std::map<int, Answer> by_descriptor;
};

class PreCheckTest : public ::testing::Test {
protected:
    void SetUp() override { support::set_c_method_delegate(network); }
    void TearDown() override { support::set_c_method_delegate(nullptr); }

    std::shared_ptr<ScriptedNetwork> network = std::make_shared<ScriptedNetwork>();
    std::atomic<bool> keep_going{false};
};

TEST_F(PreCheckTest, KeepsTheAddressesThatAcceptAndClosesEverySocket) {
    using Answer = ScriptedNetwork::Answer;
    network->answers = {{"10.0.0.1", Answer::accepts_at_once},
                        {"10.0.0.2", Answer::accepts_later},
                        {"10.0.0.3", Answer::refuses},
                        {"10.0.0.4", Answer::accepts_later}};
    corvane::test::LogSinkCapture log;
    auto reachable = BridgeDiscoveryIpscanPreCheck().filter_reachable_ips(
        {"10.0.0.1", "10.0.0.2", "10.0.0.3", "not-an-address", "10.0.0.4", "10.0.0.4"}, keep_going);
    // Taken from the back of the list; an address given twice is tried twice.
    EXPECT_EQ(reachable, (std::vector<std::string>{"10.0.0.4", "10.0.0.4", "10.0.0.2", "10.0.0.1"}));
    EXPECT_TRUE(log.contains("BridgeDiscoveryIpscan: socket error, skipping not-an-address"));
    EXPECT_EQ(network->open, 0);
    EXPECT_EQ(network->closed.size(), 6u);
}

TEST_F(PreCheckTest, SilentAddressesAreDroppedAfterTheirTime) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(BridgeDiscoveryIpscanPreCheck().filter_reachable_ips({"10.0.0.7", "10.0.0.8"}, keep_going).empty());
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, BridgeDiscoveryIpscanPreCheck::attempt_time);
    EXPECT_LT(took, BridgeDiscoveryIpscanPreCheck::attempt_time + std::chrono::seconds(1));
    EXPECT_EQ(network->open, 0);
}

TEST_F(PreCheckTest, EndsWhenNoSocketCanBeMade) {
    network->sockets_fail = true;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(BridgeDiscoveryIpscanPreCheck().filter_reachable_ips({"10.0.0.1", "10.0.0.2"}, keep_going).empty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, BridgeDiscoveryIpscanPreCheck::attempt_time + std::chrono::seconds(1));
}

TEST_F(PreCheckTest, NeverHoldsMoreThanItsLimitOpenAndStopsOnRequest) {
    std::vector<std::string> many;
    for (int i = 0; i < 1500; ++i) {
        many.push_back("10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1));
    }
    std::atomic<bool> stop{false};
    // Stops the check once it holds its limit of sockets open.
    std::thread stopper([&] {
        std::unique_lock<std::mutex> lock(network->mutex);
        network->opened.wait(lock, [&] {
            return network->open >= static_cast<int>(BridgeDiscoveryIpscanPreCheck::max_open_sockets);
        });
        stop = true;
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(BridgeDiscoveryIpscanPreCheck().filter_reachable_ips(many, stop).empty());
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_EQ(network->peak_open, static_cast<int>(BridgeDiscoveryIpscanPreCheck::max_open_sockets));
    EXPECT_EQ(network->open, 0);
}

}  // namespace
}  // namespace qirsdk
