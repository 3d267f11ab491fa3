#include "common/log/LogSinkCapture.h"
#include "qirsdk/core/BridgeDiscoveryCheckIpArrayTask.h"
#include "qirsdk/core/BridgeDiscoveryCheckIpTask.h"
#include "common/sim/BridgeSimProcess.h"
#include "support/jobs/Job.h"
#include "support/log/Log.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qirsdk {
namespace {

using corvane::test::BridgeSimProcess;

constexpr const char* bridge_id = "a1b2c3fffe123456";

// A loopback socket opened by the test: bound only (closed port) or listening with a full
// backlog, so connection attempts are never answered.
class LoopbackSocket {
public:
    explicit LoopbackSocket(bool answerless) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        if (!answerless) {
            ::close(fd);  // nothing listens on the port any more
            fd = -1;
            return;
        }
        ::listen(fd, 0);
        // Fill the accept queue: later handshakes get no answer at all.
        for (auto& filler : fillers) {
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
    }
    ~LoopbackSocket() {
        for (int filler : fillers) {
            ::close(filler);
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }
    int port = 0;

private:
    int fd = -1;
    int fillers[3] = {-1, -1, -1};
};

std::string fault(const std::string& status, const std::string& body, const std::string& type) {
    std::string quoted;
    for (char c : body) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return R"({"path":"/api/nouser/config","status":)" + status + R"(,"body":")" + quoted +
           R"(","content_type":")" + type + "\"}";
}

class CandidateVerificationTest : public ::testing::Test {
protected:
    // Starts `count` simulators side by side (a sanitizer build takes a while to come up), each
    // past its first TLS handshake.
    void start_simulators(std::size_t count) {
        const auto pki = corvane::test::bridge_sim_pki(bridge_id);
        sims.resize(count);
        std::vector<std::thread> starters;
        for (auto& sim : sims) {
            starters.emplace_back([&sim, &pki] {
                sim = std::make_unique<BridgeSimProcess>(corvane::test::bridge_sim_binary(), pki);
                if (sim->started()) {
                    sim->warm_up_https();
                    sim->control("DELETE", "/control/requests");
                }
            });
        }
        for (auto& starter : starters) {
            starter.join();
        }
        for (const auto& sim : sims) {
            ASSERT_TRUE(sim->started()) << sim->output();
        }
    }

    void TearDown() override {
        std::vector<std::thread> stoppers;
        for (auto& sim : sims) {
            stoppers.emplace_back([&sim] { sim.reset(); });
        }
        for (auto& stopper : stoppers) {
            stopper.join();
        }
    }

    static std::string address(const BridgeSimProcess& sim) { return "127.0.0.1:" + std::to_string(sim.port("https")); }

    static std::vector<std::string> requested_targets(const BridgeSimProcess& sim) {
        // The request log is JSON; a target text is enough to tell what was asked.
        const std::string log = sim.control("GET", "/control/requests").body;
        std::vector<std::string> targets;
        for (auto at = log.find("\"target\":\""); at != std::string::npos; at = log.find("\"target\":\"", at + 1)) {
            const auto start = at + 10;
            targets.push_back(log.substr(start, log.find('"', start) - start));
        }
        return targets;
    }

    struct Outcome {
        std::vector<BridgeDiscoveryIpCheckResult> accepted;     // as the task kept them
        std::vector<BridgeDiscoveryIpCheckResult> reported;     // through the result callback
        int completions = 0;
    };

    // Runs one array task as the main task of a job and waits for the job to settle.
    static Outcome verify(const std::vector<std::string>& ips) {
        Outcome outcome;
        std::mutex mutex;
        auto job = support::create_job<BridgeDiscoveryCheckIpArrayTask>(
            ips, [&](const BridgeDiscoveryIpCheckResult& result) {
                std::lock_guard<std::mutex> lock(mutex);
                outcome.reported.push_back(result);
            });
        job->run([&](BridgeDiscoveryCheckIpArrayTask* task) {
            std::lock_guard<std::mutex> lock(mutex);
            ++outcome.completions;
            outcome.accepted = task->get_result();
        });
        job->wait();
        return outcome;
    }

    std::vector<std::unique_ptr<BridgeSimProcess>> sims;
};

TEST_F(CandidateVerificationTest, OnlyRepliesThatNameABridgeAreAccepted) {
    ASSERT_NO_FATAL_FAILURE(start_simulators(4));
    auto& valid = *sims[0];
    auto& not_found = *sims[1];
    auto& html = *sims[2];
    auto& anonymous = *sims[3];
    ASSERT_EQ(not_found.control("POST", "/control/faults",
                                fault("404", R"({"bridgeid":"021234fffe0a1b2c"})", "application/json"))
                  .status,
              200);
    ASSERT_EQ(html.control("POST", "/control/faults", fault("200", "<html><body>hi</body></html>", "text/html")).status,
              200);
    ASSERT_EQ(anonymous.control("POST", "/control/faults",
                                fault("200", R"({"name":"lamp","apiversion":"1.62.0"})", "application/json"))
                  .status,
              200);
    LoopbackSocket closed(false);
    LoopbackSocket silent(true);

    auto log = std::make_unique<corvane::test::LogSinkCapture>();
    const auto outcome = verify({address(valid), address(not_found), address(html), address(anonymous),
                                 "127.0.0.1:" + std::to_string(closed.port),
                                 "127.0.0.1:" + std::to_string(silent.port)});
    const auto logged = log->all();
    log.reset();

    EXPECT_EQ(outcome.completions, 1);
    ASSERT_EQ(outcome.accepted.size(), 2u);
    std::set<std::string> ids;
    for (const auto& result : outcome.accepted) {
        ids.insert(result.unique_id);
        EXPECT_TRUE(result.reachable && result.is_bridge);
    }
    EXPECT_EQ(ids, (std::set<std::string>{"A1B2C3FFFE123456", "021234FFFE0A1B2C"}));
    ASSERT_EQ(outcome.reported.size(), 2u);
    EXPECT_EQ(outcome.reported[0].unique_id, outcome.accepted[0].unique_id);  // same order as kept
    const auto& from_valid = *std::find_if(outcome.accepted.begin(), outcome.accepted.end(),
                                           [&](const auto& r) { return r.ip == address(valid); });
    EXPECT_EQ(from_valid.model_id, "KWZ002");
    EXPECT_EQ(from_valid.api_version, "1.62.0");
    EXPECT_EQ(from_valid.name, "Qir Bridge");

    EXPECT_EQ(std::count(logged.begin(), logged.end(),
                         "BridgeDiscoveryCheckIpArrayTask: done processing; calling callback -> 2 results found"),
              1);
}

TEST_F(CandidateVerificationTest, RequestGoesToHostAndPortWithoutCredentials) {
    ASSERT_NO_FATAL_FAILURE(start_simulators(1));
    auto& sim = *sims[0];
    const auto outcome = verify({address(sim) + ":9", address(sim)});
    EXPECT_EQ(outcome.accepted.size(), 2u);  // the same bridge twice: requested twice
    EXPECT_EQ(requested_targets(sim), (std::vector<std::string>{"/api/nouser/config", "/api/nouser/config"}));
    const std::string log = sim.control("GET", "/control/requests").body;
    EXPECT_EQ(log.find("qir-application-key"), std::string::npos);
    EXPECT_EQ(BridgeDiscoveryCheckIpTask::host_text("10.0.0.5:80:9"), "10.0.0.5:80");
    EXPECT_EQ(BridgeDiscoveryCheckIpTask::host_text("192.168.1.20"), "192.168.1.20");
}

TEST_F(CandidateVerificationTest, NonIpv4CandidatesAreNeverRequested) {
    ASSERT_NO_FATAL_FAILURE(start_simulators(1));
    auto& sim = *sims[0];
    const std::string port = std::to_string(sim.port("https"));
    const auto outcome = verify({"localhost:" + port, "127.0.0.1:" + port + "/api/x?", "127.0.0.1:" + port + "@x"});
    EXPECT_EQ(outcome.completions, 1);
    EXPECT_TRUE(outcome.accepted.empty());
    EXPECT_TRUE(requested_targets(sim).empty());
}

TEST_F(CandidateVerificationTest, EmptyListCompletesAtOnce) {
    const auto outcome = verify({});
    EXPECT_EQ(outcome.completions, 1);
    EXPECT_TRUE(outcome.accepted.empty());
}

}  // namespace
}  // namespace qirsdk
