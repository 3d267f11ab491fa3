#include "Source/Platform/DeviceLightingClient.h"
#include "Source/Platform/Executor.h"
#include "FakeCueService.h"
#include "common/wait/Eventually.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace DeviceLighting {
namespace {

using corvane::test::FakeCueService;
using namespace std::chrono_literals;

// The API's flags change on its retry thread without a signal: look at them until they hold.
template <typename Predicate>
bool Eventually(Predicate predicate) {
    return corvane::test::Eventually(predicate, 20s);
}

class CorsairCue : public ::testing::Test {
protected:
    void MakeClient(Corsair::CueRetryTiming timing = {5ms, 60s}) {
        client = DeviceLightingClient::Create(executor, service->Functions(), timing);
        corsair = client->GetDeviceAPI(DeviceLightingClient::kCorsair);
    }

    void InitCorsair() { client->Init(DeviceLightingClient::kCorsair, onFailure, true); }

    // Runs the GUI thread's pass of the executor until onFailure ran or the time-out passed.
    bool FailureDelivered(int expected = 1) {
        return Eventually([&] {
            executor->RunMainThreadTasks();
            return failures >= expected;
        });
    }

    std::shared_ptr<FakeCueService> service = std::make_shared<FakeCueService>();
    std::shared_ptr<Util::Executor> executor = std::make_shared<Util::Executor>();
    int failures = 0;
    std::thread::id failureThread;
    std::function<void()> onFailure = [this] {
        ++failures;
        failureThread = std::this_thread::get_id();
    };
    std::shared_ptr<DeviceLightingClient> client;
    std::shared_ptr<IDeviceAPI> corsair;
};

TEST_F(CorsairCue, ConnectsAtInitWhenTheServiceRuns) {
    service->SetRunning(true);
    service->devices = {{0, std::vector<int32_t>{11, 12}}, {1, std::nullopt}, {2, std::vector<int32_t>{}}};
    MakeClient();
    InitCorsair();
    EXPECT_TRUE(client->IsConnected(DeviceLightingClient::kCorsair));
    EXPECT_FALSE(client->HasError(DeviceLightingClient::kCorsair));
    EXPECT_EQ(service->subscriptions, 1);
    const auto leds = std::static_pointer_cast<Corsair::PlatformCueAPI>(corsair)->GetDeviceLeds();
    ASSERT_EQ(leds.size(), 2u);  // the device without positions is left out
    EXPECT_EQ(leds.at(0), (std::vector<Corsair::CueLedColor>{{11, 0, 0, 0}, {12, 0, 0, 0}}));
    EXPECT_TRUE(leds.at(2).empty());
}

TEST_F(CorsairCue, ServiceFoundAfterSomeRetries) {
    service->devices = {{0, std::vector<int32_t>{7}}};
    MakeClient();
    InitCorsair();
    EXPECT_FALSE(client->IsConnected(DeviceLightingClient::kCorsair));
    ASSERT_TRUE(service->WaitFor([](FakeCueService& s) { return s.handshakes >= 4; }));
    service->SetRunning(true);
    ASSERT_TRUE(Eventually([&] { return client->IsConnected(DeviceLightingClient::kCorsair); }));

    client->Start();
    client->SetColor(0.0f, 1.0f, 0.0f);
    std::lock_guard lock(service->mutex);
    EXPECT_EQ(service->subscriptions, 1);
    ASSERT_EQ(service->bufferCalls.size(), 1u);
    EXPECT_EQ(service->bufferCalls[0].colors, (std::vector<Corsair::CueLedColor>{{7, 0, 255, 0}}));
    EXPECT_EQ(failures, 0);
}

TEST_F(CorsairCue, GivingUpReportsOnceOnTheGuiThreadAndStaysInError) {
    MakeClient({5ms, 50ms});
    InitCorsair();
    ASSERT_TRUE(FailureDelivered());
    EXPECT_EQ(failureThread, std::this_thread::get_id());
    EXPECT_TRUE(client->HasError(DeviceLightingClient::kCorsair));

    int handshakes = 0;
    {
        std::lock_guard lock(service->mutex);
        handshakes = service->handshakes;
    }
    EXPECT_GE(handshakes, 2);
    client->UnInit(DeviceLightingClient::kCorsair);  // error stays set
    service->SetRunning(true);
    InitCorsair();  // an API in error ignores Init
    client->Start();
    EXPECT_FALSE(client->IsConnected(DeviceLightingClient::kCorsair));
    EXPECT_TRUE(client->HasError(DeviceLightingClient::kCorsair));
    std::lock_guard lock(service->mutex);
    EXPECT_EQ(service->handshakes, handshakes);
    EXPECT_EQ(failures, 1);
}

TEST_F(CorsairCue, UnInitDuringRetryStopsItAndInitStartsOver) {
    MakeClient({1s, 60s});
    InitCorsair();
    ASSERT_TRUE(service->WaitFor([](FakeCueService& s) { return s.handshakes >= 2; }, 10s));
    const auto before = std::chrono::steady_clock::now();
    client->UnInit(DeviceLightingClient::kCorsair);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 30s);  // woken, not left to give up
    int handshakes = 0;
    {
        std::lock_guard lock(service->mutex);
        handshakes = service->handshakes;
    }
    service->SetRunning(true);
    InitCorsair();
    EXPECT_TRUE(client->IsConnected(DeviceLightingClient::kCorsair));
    std::lock_guard lock(service->mutex);
    EXPECT_EQ(service->handshakes, handshakes + 1);
    EXPECT_EQ(failures, 0);
}

TEST_F(CorsairCue, LastReferenceDroppedOnTheRetryThread) {
    MakeClient({5ms, 60s});
    InitCorsair();
    int seen = 0;
    {
        std::lock_guard lock(service->mutex);
        service->holding = true;
        seen = service->handshakes;
    }
    ASSERT_TRUE(service->WaitFor([seen](FakeCueService& s) { return s.handshakes > seen; }, 10s));
    // The retry thread is inside a handshake and holds a reference: drop every other one.
    std::weak_ptr<IDeviceAPI> weak = corsair;
    corsair.reset();
    client.reset();
    service->Release();
    ASSERT_TRUE(Eventually([&] { return weak.expired(); }));
    EXPECT_EQ(failures, 0);
}

TEST_F(CorsairCue, ColoursGoToEveryLedClampedAndRoundedOnlyWhileStarted) {
    service->SetRunning(true);
    service->devices = {{1, std::vector<int32_t>{10}}, {0, std::vector<int32_t>{30, 31}}};
    MakeClient();
    InitCorsair();
    client->SetColor(1.0f, 0.5f, 0.0f);  // not started: nothing is sent
    {
        std::lock_guard lock(service->mutex);
        EXPECT_TRUE(service->bufferCalls.empty());
        EXPECT_EQ(service->flushes, 0);
    }
    client->Start();
    client->SetColor(1.0f, 0.5f, 0.0f);
    client->SetColor(1.5f, -0.2f, 2.5f / 255.0f);
    client->Stop();
    client->SetColor(1.0f, 1.0f, 1.0f);

    std::lock_guard lock(service->mutex);
    ASSERT_EQ(service->bufferCalls.size(), 4u);
    EXPECT_EQ(service->bufferCalls[0].device, 0);  // ascending device index
    EXPECT_EQ(service->bufferCalls[0].colors, (std::vector<Corsair::CueLedColor>{{30, 255, 128, 0}, {31, 255, 128, 0}}));
    EXPECT_EQ(service->bufferCalls[1].device, 1);
    EXPECT_EQ(service->bufferCalls[1].colors, (std::vector<Corsair::CueLedColor>{{10, 255, 128, 0}}));
    EXPECT_EQ(service->bufferCalls[3].colors, (std::vector<Corsair::CueLedColor>{{10, 255, 0, 3}}));
    EXPECT_EQ(service->flushes, 2);
}

TEST_F(CorsairCue, DevicePluggedInRebuildsTheMapAtTheNextColour) {
    service->SetRunning(true);
    service->devices = {{0, std::vector<int32_t>{1}}};
    MakeClient();
    InitCorsair();
    client->Start();
    {
        std::lock_guard lock(service->mutex);
        service->devices[1] = std::vector<int32_t>{2};
    }
    std::thread([&] { service->SendEvent(2); }).join();  // other events change nothing
    client->SetColor(1, 1, 1);
    std::thread([&] { service->SendEvent(1); }).join();
    client->SetColor(0, 0, 1);

    std::lock_guard lock(service->mutex);
    ASSERT_EQ(service->bufferCalls.size(), 3u);
    EXPECT_EQ(service->bufferCalls[0].device, 0);
    EXPECT_EQ(service->bufferCalls[2].device, 1);
    EXPECT_EQ(service->bufferCalls[2].colors, (std::vector<Corsair::CueLedColor>{{2, 0, 0, 255}}));
}

TEST_F(CorsairCue, NoDeviceOnlyFlushes) {
    service->SetRunning(true);
    MakeClient();
    InitCorsair();
    client->Start();
    client->SetColor(1, 0, 0);
    std::lock_guard lock(service->mutex);
    EXPECT_TRUE(service->bufferCalls.empty());
    EXPECT_EQ(service->flushes, 1);
}

TEST_F(CorsairCue, SubscriptionFailureAtInitIsAnError) {
    service->SetRunning(true);
    service->subscribeSucceeds = false;
    MakeClient();
    InitCorsair();
    EXPECT_TRUE(client->HasError(DeviceLightingClient::kCorsair));
    EXPECT_FALSE(client->IsConnected(DeviceLightingClient::kCorsair));
    client->Start();
    EXPECT_FALSE(corsair->Start());
}

TEST_F(CorsairCue, SubscriptionFailureAfterALateConnectionReportsFailure) {
    service->subscribeSucceeds = false;
    MakeClient();
    InitCorsair();
    ASSERT_TRUE(service->WaitFor([](FakeCueService& s) { return s.handshakes >= 2; }));
    service->SetRunning(true);
    ASSERT_TRUE(FailureDelivered());
    EXPECT_TRUE(client->HasError(DeviceLightingClient::kCorsair));
    EXPECT_EQ(failureThread, std::this_thread::get_id());
}

TEST_F(CorsairCue, OtherHandshakeErrorsLeaveTheApiReadyToTryAgain) {
    service->handshakeError = Corsair::kCueProtocolHandshakeMissing;
    MakeClient();
    InitCorsair();
    EXPECT_FALSE(client->HasError(DeviceLightingClient::kCorsair));
    EXPECT_FALSE(client->IsConnected(DeviceLightingClient::kCorsair));
    service->SetRunning(true);
    InitCorsair();
    EXPECT_TRUE(client->IsConnected(DeviceLightingClient::kCorsair));
    std::lock_guard lock(service->mutex);
    EXPECT_EQ(service->handshakes, 2);
}

TEST_F(CorsairCue, UnInitUnsubscribesAndStopsLighting) {
    service->SetRunning(true);
    service->devices = {{0, std::vector<int32_t>{1}}};
    MakeClient();
    InitCorsair();
    client->Start();
    client->UnInit(DeviceLightingClient::kCorsair);
    EXPECT_FALSE(client->IsConnected(DeviceLightingClient::kCorsair));
    client->SetColor(1, 1, 1);
    std::lock_guard lock(service->mutex);
    EXPECT_EQ(service->unsubscriptions, 1);
    EXPECT_TRUE(service->bufferCalls.empty());
}

TEST(DeviceLightingClient, DefaultTableFindsNoServiceAndRazerIsInert) {
    auto executor = std::make_shared<Util::Executor>();
    auto client = DeviceLightingClient::Create(executor, Corsair::DefaultCueFunctions(), {1ms, 20ms});
    int failures = 0;
    std::function<void()> onFailure = [&] { ++failures; };
    client->Init(DeviceLightingClient::kCorsair, onFailure, false);
    client->Init(DeviceLightingClient::kRazer, onFailure, false);
    EXPECT_FALSE(client->IsConnected(DeviceLightingClient::kCorsair));
    // No client is installed here, so the Corsair lighting is not offered either.
    EXPECT_FALSE(client->IsSupported(DeviceLightingClient::kCorsair));
    EXPECT_FALSE(client->IsSupported(DeviceLightingClient::kRazer));
    EXPECT_TRUE(client->HasError(DeviceLightingClient::kRazer));
    EXPECT_EQ(client->GetDeviceAPI(2), nullptr);
    EXPECT_FALSE(client->IsSupported(2));
    EXPECT_TRUE(Eventually([&] {
        executor->RunMainThreadTasks();
        return failures == 1;
    }));
}

// The lighting is offered only over a table that reaches an installed client.
TEST(DeviceLightingClient, CorsairIsSupportedOnlyWithAnInstalledClient) {
    auto executor = std::make_shared<Util::Executor>();
    auto service = std::make_shared<FakeCueService>();
    Corsair::CueFunctions withoutAnswer = service->Functions();
    withoutAnswer.isAvailable = nullptr;
    Corsair::CueFunctions notInstalled = service->Functions();
    notInstalled.isAvailable = [] { return false; };
    const struct {
        const char* name;
        Corsair::CueFunctions table;
        bool supported;
    } cases[] = {
        {"fake service", service->Functions(), true},
        {"default table", Corsair::DefaultCueFunctions(), false},
        {"table that says not installed", notInstalled, false},
        {"table without the question", withoutAnswer, false},
    };
    for (const auto& c : cases) {
        auto client = DeviceLightingClient::Create(executor, c.table, {1ms, 20ms});
        EXPECT_EQ(client->IsSupported(DeviceLightingClient::kCorsair), c.supported) << c.name;
    }
}

TEST(DeviceLightingClient, InitNeedsASharedOwner) {
    auto executor = std::make_shared<Util::Executor>();
    Corsair::PlatformCueAPI api(executor);
    std::function<void()> onFailure = [] {};
    EXPECT_THROW(api.Init(onFailure, false), std::bad_weak_ptr);
}

}  // namespace
}  // namespace DeviceLighting
