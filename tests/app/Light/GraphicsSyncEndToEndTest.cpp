#include "SyncSimRig.h"

#include "common/app/XTestPattern.h"
#include "Source/Light/Sync/GraphicsLightSynchronizer.h"
#include "Source/Platform/Displays.h"
#include "tests/common/display/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace Qir {
namespace {

using corvane::test::BridgeSimProcess;
using corvane::test::Eventually;
using corvane::test::XTestPattern;
using corvane::test::XvfbDisplay;

constexpr int kWidth = 640;
constexpr int kHeight = 360;

struct Rgb16 {
    int r = -1, g = -1, b = -1;
};

// The colours of the first two stream channels (the left and the right lamp) of the last message
// the simulator received.
std::pair<Rgb16, Rgb16> LastChannels(const BridgeSimProcess& sim) {
    const auto frames = support::JSONNode::parse(sim.control("GET", "/control/frames?last=1").body);
    std::pair<Rgb16, Rgb16> result;
    if (frames.size() == 0) {
        return result;
    }
    const auto channels = frames.at(0).get("channels");
    for (const auto& channel : channels) {
        Rgb16 colour{static_cast<int>(channel.get("r").as_int()), static_cast<int>(channel.get("g").as_int()),
                     static_cast<int>(channel.get("b").as_int())};
        if (channel.get("id").as_int() == 0) {
            result.first = colour;
        } else if (channel.get("id").as_int() == 1) {
            result.second = colour;
        }
    }
    return result;
}

// Within a few percent of a pure primary: the named channel near full, the others near zero.
bool IsPrimary(const Rgb16& c, char primary) {
    const auto high = [](int v) { return v >= 60000; };
    const auto low = [](int v) { return v >= 0 && v <= 3000; };
    switch (primary) {
    case 'r':
        return high(c.r) && low(c.g) && low(c.b);
    case 'g':
        return low(c.r) && high(c.g) && low(c.b);
    default:
        return low(c.r) && low(c.g) && high(c.b);
    }
}

class GraphicsSyncEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start({kWidth, kHeight, 24, {}})) << server.serverOutput();
        setenv("DISPLAY", server.name().c_str(), 1);
        pattern = std::make_unique<XTestPattern>(server.name());
        ASSERT_TRUE(pattern->ok());
        ASSERT_TRUE(sim.started()) << sim.output();
        support::set_additional_bridge_ca_certificates(
            corvane::test::PemBlocks(corvane::test::ReadFile(corvane::test::PkiDir() + "/roots.pem")));
        ASSERT_TRUE(sim.warm_up_https());
        rig = std::make_unique<test::SyncRig>();
        ASSERT_TRUE(rig->PairWith(sim));
        ASSERT_TRUE(rig->ConnectAndActivate());
        ASSERT_TRUE(corvane::test::AreaActive(sim));
    }

    void TearDown() override {
        if (synchronizer) {
            synchronizer->Stop();
        }
        if (rig) {
            rig->Access()->GetScreenCapturer()->Stop();
        }
    }

    void StartCaptureAndSync() {
        auto capturer = rig->Access()->GetScreenCapturer();
        std::vector<Util::Display> displays;
        Util::GetDisplays(displays);
        ASSERT_EQ(capturer->SetDisplays(displays), ScreenCapture::None);
        synchronizer = GraphicsLightSynchronizer::Create(rig->Access());
        ASSERT_EQ(synchronizer->GetAreaCount(), 2u);
        capturer->Start(16, {}, [](ScreenCapture::CaptureError) {});
        synchronizer->Start();
        // The X11 grab delivers from threads of its own and the capturer makes its passes itself.
        ASSERT_TRUE(capturer->IsAsync());
    }

    // Waits until the left and right lamps show the two primaries; returns how long that took.
    std::chrono::milliseconds WaitForLamps(char left, char right) {
        const auto start = std::chrono::steady_clock::now();
        const bool reached = Eventually(
            [&] {
                const auto [l, r] = LastChannels(sim);
                return IsPrimary(l, left) && IsPrimary(r, right);
            },
            std::chrono::seconds(20));
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        const auto [l, r] = LastChannels(sim);
        EXPECT_TRUE(reached) << "left " << l.r << "," << l.g << "," << l.b << " right " << r.r << "," << r.g << ","
                             << r.b;
        return elapsed;
    }

    XvfbDisplay server;
    std::unique_ptr<XTestPattern> pattern;
    BridgeSimProcess sim{corvane::test::bridge_sim_binary(), corvane::test::PkiDir(),
                         {"--fixture", corvane::test::bridge_sim_fixture("one-area.json")},
                         BridgeSimProcess::Dtls::on};
    std::unique_ptr<test::SyncRig> rig;
    std::shared_ptr<GraphicsLightSynchronizer> synchronizer;
};

TEST_F(GraphicsSyncEndToEnd, ScreenHalvesReachTheLampsAndTheLampsFollowAChange) {
    pattern->paint({{0, 0, kWidth / 2, kHeight, 0xFF0000}, {kWidth / 2, 0, kWidth / 2, kHeight, 0x0000FF}});
    StartCaptureAndSync();
    const auto first = WaitForLamps('r', 'b');
    RecordProperty("first_colours_ms", static_cast<int>(first.count()));
    std::printf("red | blue reached the lamps after %lld ms\n", static_cast<long long>(first.count()));

    pattern->paint({{0, 0, kWidth / 2, kHeight, 0x00FF00}, {kWidth / 2, 0, kWidth / 2, kHeight, 0xFF0000}});
    const auto change = WaitForLamps('g', 'r');
    RecordProperty("change_ms", static_cast<int>(change.count()));
    std::printf("green | red reached the lamps after %lld ms\n", static_cast<long long>(change.count()));
    EXPECT_GT(synchronizer->GetAverageFps(), 0.0);
}

}  // namespace
}  // namespace Qir
