#include "DiscoveryFakes.h"

#include "qirsdk/core/BridgeDiscovery.h"
#include "qirsdk/core/BridgeDiscoveryMethodFactory.h"
#include "support/execution/ProviderOverride.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace qirsdk::test {
namespace {

using Option = IBridgeDiscovery::Option;
using Options = IBridgeDiscovery::Options;
using Code = IBridgeDiscovery::ReturnCode;

BridgeDiscoveryClassType class_type_of(Option option) {
    switch (option) {
        case Option::UPNP: return BridgeDiscoveryClassType::UPNP;
        case Option::IPSCAN: return BridgeDiscoveryClassType::IPSCAN;
        case Option::NUPNP: return BridgeDiscoveryClassType::NUPNP;
        default: return BridgeDiscoveryClassType::MDNS;
    }
}

// Installs a method factory whose methods are gates: scripted per option, automatic and empty
// otherwise. Records the order in which methods are made and in which they start.
class BridgeDiscoveryTest : public ::testing::Test {
protected:
    BridgeDiscoveryTest()
        : factory_override([this](Option option) -> std::unique_ptr<IBridgeDiscoveryMethod> {
              std::shared_ptr<Gate> gate;
              {
                  std::lock_guard<std::mutex> lock(mutex);
                  made.push_back(static_cast<int>(option));
                  if (missing.count(option) != 0) {
                      return nullptr;
                  }
                  const auto scripted = gates.find(option);
                  gate = scripted != gates.end()
                             ? scripted->second
                             : std::make_shared<Gate>(Results{}, true, [this, option] { record_start(option); });
              }
              return std::make_unique<GateMethod>(gate, class_type_of(option));
          }) {}

    void record_start(Option option) {
        std::lock_guard<std::mutex> lock(mutex);
        started.push_back(static_cast<int>(option));
    }

    std::shared_ptr<Gate> script(Option option, Results results, bool automatic) {
        auto gate = std::make_shared<Gate>(std::move(results), automatic, [this, option] { record_start(option); });
        std::lock_guard<std::mutex> lock(mutex);
        gates[option] = gate;
        return gate;
    }

    IBridgeDiscovery::Callback recorder() {
        return [this](Results results, Code code) { deliveries.add(results, code); };
    }

    std::vector<int> made_order() {
        std::lock_guard<std::mutex> lock(mutex);
        return made;
    }

    std::vector<int> start_order() {
        std::lock_guard<std::mutex> lock(mutex);
        return started;
    }

    std::mutex mutex;
    std::vector<int> made;
    std::vector<int> started;
    std::map<Option, std::shared_ptr<Gate>> gates;
    std::set<Option> missing;
    support::ProviderOverride<BridgeDiscoveryMethodFactory> factory_override;
    Deliveries<Code> deliveries;
};

TEST_F(BridgeDiscoveryTest, MethodsAreMadeAndRunInFixedOrderForEachOptionSet) {
    const struct {
        Options options;
        std::vector<int> order;
    } cases[] = {
        {BridgeDiscovery::default_options(), {8, 4}},
        {Option::MDNS | Option::NUPNP | Option::IPSCAN, {8, 2, 4}},
        {Option::UPNP | Option::IPSCAN | Option::NUPNP | Option::MDNS, {8, 2, 1, 4}},
        {Options(Option::UPNP), {1}},
        {Options::from_bits(16 | 4), {4}},
    };
    for (const auto& c : cases) {
        made.clear();
        started.clear();
        BridgeDiscovery discovery;
        Deliveries<Code> local;
        discovery.search(c.options, [&local](Results results, Code code) { local.add(results, code); });
        ASSERT_TRUE(local.wait_for(1));
        EXPECT_EQ(local.snapshot()[0].code, Code::SUCCESS);
        EXPECT_EQ(made_order(), c.order);
        EXPECT_EQ(start_order(), c.order);
    }
}

TEST_F(BridgeDiscoveryTest, DefaultSearchUsesMdnsThenNupnp) {
    BridgeDiscovery discovery;
    discovery.search(recorder());
    ASSERT_TRUE(deliveries.wait_for(1));
    EXPECT_EQ(made_order(), (std::vector<int>{8, 4}));
}

TEST_F(BridgeDiscoveryTest, NoMethodAnswersNoDiscoveryMethods) {
    missing.insert(Option::UPNP);
    BridgeDiscovery discovery;
    discovery.search(Options(), recorder());
    discovery.search(Options::from_bits(16), recorder());
    discovery.search(Options(Option::UPNP), recorder());  // the factory made nothing for it
    ASSERT_TRUE(deliveries.wait_for(3));
    for (const auto& delivery : deliveries.snapshot()) {
        EXPECT_EQ(delivery.code, Code::NO_DISCOVERY_METHODS);
        EXPECT_TRUE(delivery.results.empty());
        EXPECT_EQ(delivery.thread_name, "dispatcher-1");
    }
    EXPECT_FALSE(discovery.is_searching());
}

TEST_F(BridgeDiscoveryTest, LaterRecordWinsForTheSameIpText) {
    const auto a = bridge("10.0.0.2", "A");
    const auto b = bridge("10.0.0.3", "B");
    const auto c = bridge("10.0.0.3", "C");
    const auto d = bridge("10.0.0.3:443", "D");
    const auto e = bridge("10.0.0.4", "E");
    const auto f = bridge("10.0.0.4", "F");
    script(Option::MDNS, {a, b}, true);
    script(Option::NUPNP, {c, d, e, f}, true);
    BridgeDiscovery discovery;
    discovery.search(recorder());
    ASSERT_TRUE(deliveries.wait_for(1));
    auto results = deliveries.snapshot()[0].results;
    std::map<std::string, std::shared_ptr<BridgeDiscoveryResult>> by_ip;
    for (const auto& result : results) {
        by_ip[result->get_ip()] = result;
    }
    EXPECT_EQ(results.size(), 4u);
    EXPECT_EQ(by_ip["10.0.0.2"], a);
    EXPECT_EQ(by_ip["10.0.0.3"], c);
    EXPECT_EQ(by_ip["10.0.0.3:443"], d);
    EXPECT_EQ(by_ip["10.0.0.4"], f);
}

TEST_F(BridgeDiscoveryTest, SearchWhileSearchingIsBusyForTheSecondCallerOnly) {
    auto gate = script(Option::MDNS, {bridge("10.0.0.2", "A")}, false);
    BridgeDiscovery discovery;
    discovery.search(Options(Option::MDNS), recorder());
    ASSERT_TRUE(gate->wait_armed());
    EXPECT_TRUE(discovery.is_searching());
    Deliveries<Code> second;
    discovery.search(Options(Option::NUPNP), [&second](Results results, Code code) { second.add(results, code); });
    ASSERT_TRUE(second.wait_for(1));
    EXPECT_EQ(second.snapshot()[0].code, Code::BUSY);
    EXPECT_TRUE(second.snapshot()[0].results.empty());
    EXPECT_EQ(deliveries.size(), 0u);

    gate->release();
    ASSERT_TRUE(deliveries.wait_for(1));
    EXPECT_EQ(deliveries.snapshot()[0].code, Code::SUCCESS);
    EXPECT_EQ(deliveries.snapshot()[0].results.size(), 1u);
    EXPECT_EQ(made_order(), (std::vector<int>{8}));
}

// A stop keeps what the methods before the running one delivered; the running method's own
// results are lost, even when its stopped report brings some, and the methods after it never start.
TEST_F(BridgeDiscoveryTest, StopDeliversWhatWasMergedAndNothingElse) {
    const auto first = bridge("10.0.0.2", "A");
    script(Option::MDNS, {first}, true);
    auto running = script(Option::IPSCAN, {bridge("10.0.0.9", "LOST")}, false);
    BridgeDiscovery discovery;
    discovery.search(Option::MDNS | Option::IPSCAN | Option::NUPNP, recorder());
    ASSERT_TRUE(running->wait_armed());

    discovery.stop();
    EXPECT_FALSE(discovery.is_searching());
    EXPECT_EQ(running->stop_count(), 1);
    running->release();
    discovery.stop();  // a second stop delivers nothing
    ASSERT_TRUE(deliveries.wait_for(1));
    flush_dispatcher();
    const auto got = deliveries.snapshot();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, Code::STOPPED);
    EXPECT_EQ(got[0].results, (Results{first}));
    EXPECT_EQ(start_order(), (std::vector<int>{8, 2}));  // N-UPnP never started
}

TEST_F(BridgeDiscoveryTest, StopWithoutSearchOrAfterFinishDeliversNothing) {
    BridgeDiscovery discovery;
    discovery.stop();
    discovery.search(recorder());
    ASSERT_TRUE(deliveries.wait_for(1));
    discovery.stop();
    flush_dispatcher();
    EXPECT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries.snapshot()[0].code, Code::SUCCESS);
}

TEST_F(BridgeDiscoveryTest, DestructionDuringSearchDeliversStoppedBeforeReturning) {
    auto gate = script(Option::MDNS, {}, false);
    auto discovery = std::make_unique<BridgeDiscovery>();
    discovery->search(recorder());
    ASSERT_TRUE(gate->wait_armed());
    discovery.reset();
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries.snapshot()[0].code, Code::STOPPED);
}

TEST_F(BridgeDiscoveryTest, StopFromCallbackDoesNotDeadlock) {
    auto gate = script(Option::MDNS, {}, false);
    BridgeDiscovery discovery;
    discovery.search(Options(Option::MDNS), recorder());
    ASSERT_TRUE(gate->wait_armed());
    // The busy answer runs on the dispatcher thread; stopping there waits for the job, whose stop
    // step must not wait for that same thread.
    discovery.search(Options(Option::MDNS), [&discovery](Results, Code) { discovery.stop(); });
    ASSERT_TRUE(deliveries.wait_for(1));
    EXPECT_EQ(deliveries.snapshot()[0].code, Code::STOPPED);
    EXPECT_FALSE(discovery.is_searching());
}

TEST_F(BridgeDiscoveryTest, SearchFromSuccessAndStoppedCallbacksIsAccepted) {
    BridgeDiscovery discovery;
    auto gate = script(Option::IPSCAN, {}, false);
    Deliveries<Code> chained;
    discovery.search(Options(Option::MDNS), [&](Results, Code code) {
        chained.add({}, code);
        discovery.search(Options(Option::IPSCAN), [&](Results, Code next) {
            chained.add({}, next);
            if (next == Code::STOPPED) {
                discovery.search(Options(Option::NUPNP), [&](Results, Code last) { chained.add({}, last); });
            }
        });
    });
    ASSERT_TRUE(gate->wait_armed());
    discovery.stop();
    ASSERT_TRUE(chained.wait_for(3));
    const auto got = chained.snapshot();
    EXPECT_EQ(got[0].code, Code::SUCCESS);
    EXPECT_EQ(got[1].code, Code::STOPPED);
    EXPECT_EQ(got[2].code, Code::SUCCESS);
}

TEST_F(BridgeDiscoveryTest, CallbackObjectReceivesTheCodesUnchanged) {
    RecordingCallback callback;
    auto gate = script(Option::MDNS, {}, false);
    BridgeDiscovery discovery;
    discovery.search(Options(), &callback);
    discovery.search(&callback);
    ASSERT_TRUE(gate->wait_armed());
    discovery.search(&callback);
    discovery.stop();
    discovery.search(Options(Option::NUPNP), &callback);
    discovery.search(Options(Option::NUPNP), nullptr);
    discovery.search(Options(Option::NUPNP), IBridgeDiscovery::Callback());
    ASSERT_TRUE(callback.deliveries.wait_for(4));
    flush_dispatcher();
    std::vector<int> codes;
    for (const auto& delivery : callback.deliveries.snapshot()) {
        codes.push_back(static_cast<int>(delivery.code));
    }
    EXPECT_EQ(codes, (std::vector<int>{-401, -5, -303, 0}));
}

}  // namespace
}  // namespace qirsdk::test
