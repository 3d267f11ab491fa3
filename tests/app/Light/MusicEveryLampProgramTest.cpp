// Music lights every lamp of the selected area wherever the bridge lists that area: build/bin/Corvane
// against a bridge with a two-lamp "Study area" and the ten-lamp "TV area", the TV area stored as the
// user's area (so selected), bursts of noise played into the speakers, the frames watched at the simulator.
// Each of the ten channels changes colour, with the TV area listed after the Study area and before it.

#include "common/files/ScratchFolder.h"
#include "common/program/ProgramRigTest.h"
#include "common/sim/BridgeSimProcess.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kStudyBeforeTenLampsFixture = "study-before-ten-lamps.json";
constexpr const char* kTenLampArea = "200";
constexpr int kTenChannels = 10;
// How far (16-bit RGB, Euclidean) a channel's colours must lie apart to count as a change of colour,
// and how bright a colour must be to count as lit.
constexpr double kChange = 4000.0;
constexpr double kLit = 3000.0;

struct AreaOrder {
    std::string name;
    bool tenLampAreaFirst;
};

void PrintTo(const AreaOrder& row, std::ostream* out) {
    *out << row.name;
}

// The fixture with its areas in the opposite order, as a file of the process's scratch folder.
std::string FixtureWithTheAreasSwapped() {
    rapidjson::Document fixture;
    fixture.Parse(ScratchFolder::read(bridge_sim_fixture(kStudyBeforeTenLampsFixture)).c_str());
    auto& areas = fixture["entertainment"];
    std::reverse(areas.Begin(), areas.End());
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    fixture.Accept(writer);
    const std::string path = ScratchFolder::for_process() / (std::string("swapped-") + kStudyBeforeTenLampsFixture);
    ScratchFolder::write(path, text.GetString());
    return path;
}

// Broadband sound with beats: bursts of white noise, 150 ms every 600 ms, for two minutes. Steady
// noise makes few musical events, and without them a channel may keep its colour for long.
std::string NoiseBursts(const PulseServer& pulse) {
    constexpr std::size_t kRate = 48000, kPeriod = kRate * 600 / 1000, kBurst = kRate * 150 / 1000;
    std::mt19937 random(104);
    std::uniform_real_distribution<float> noise(-0.6f, 0.6f);
    std::vector<float> samples(kRate * 120, 0.0f);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (i % kPeriod < kBurst)
            samples[i] = noise(random);
    }
    return pulse.WriteSamples(samples);
}

using Rgb = std::array<double, 3>;

double Distance(const Rgb& a, const Rgb& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// The colours each channel has shown in the frames looked at so far: the first lit one (a channel
// fading in from black has not changed colour yet) and how far the farthest lay from it.
class ChannelColours {
public:
    void Add(int channel, const Rgb& colour) {
        if (first.count(channel) == 0 && colour[0] + colour[1] + colour[2] < kLit)
            return;
        const auto [entry, added] = first.emplace(channel, colour);
        spread[channel] = std::max(spread[channel], added ? 0.0 : Distance(entry->second, colour));
    }
    bool Changed(int channel) const { return spread.count(channel) != 0 && spread.at(channel) > kChange; }
    bool AllChanged() const {
        for (int channel = 0; channel < kTenChannels; ++channel) {
            if (!Changed(channel))
                return false;
        }
        return true;
    }
    std::string Text() const {
        std::string text;
        for (int channel = 0; channel < kTenChannels; ++channel) {
            text += "channel " + std::to_string(channel) + ": " +
                    (spread.count(channel) ? std::to_string(std::lround(spread.at(channel))) : "never lit") +
                    (Changed(channel) ? " (changed)\n" : " (held)\n");
        }
        return text;
    }

private:
    std::map<int, Rgb> first;
    std::map<int, double> spread;
};

class MusicEveryLampProgramTest : public ProgramRigTest, public ::testing::WithParamInterface<AreaOrder> {
protected:
    MusicEveryLampProgramTest() {
        options.simulatorArguments = {
            "--fixture", GetParam().tenLampAreaFirst ? FixtureWithTheAreasSwapped() : bridge_sim_fixture(kStudyBeforeTenLampsFixture)};
    }

    void TearDown() override {
        player.Stop();
        ProgramRigTest::TearDown();
    }

    // The user's area stored from an earlier run: the ten-lamp area, which the program selects.
    void EditConfiguration(rapidjson::Document& config) override {
        auto& allocator = config.GetAllocator();
        rapidjson::Value group(rapidjson::kObjectType);
        group.AddMember("Id", rapidjson::Value(TenLampArea().v2id.c_str(), allocator), allocator);
        group.AddMember("Brightness", 1.0, allocator);
        group.AddMember("LinkedZoneId", "", allocator);
        group.AddMember("BridgeId", "", allocator);
        config["Core"]["EntertainmentGroup"].PushBack(group, allocator);
    }

    // Where the simulator lists the ten-lamp area (-1: nowhere), and its v2 id.
    struct Place {
        int index = -1;
        std::string v2id;
    };
    Place TenLampArea() const {
        rapidjson::Document state;
        state.Parse(SimulatorControl("GET", "/control/state").body.c_str());
        if (state.HasParseError() || !state.IsObject() || !state.HasMember("areas"))
            return {};
        const auto& areas = state["areas"];
        for (rapidjson::SizeType i = 0; i < areas.Size(); ++i) {
            if (areas[i]["id"] == kTenLampArea)
                return {static_cast<int>(i), areas[i]["v2id"].GetString()};
        }
        return {};
    }

    // The channels of the frames received since the last look.
    void Look(ChannelColours& colours) {
        rapidjson::Document frames;
        frames.Parse(SimulatorControl("GET", "/control/frames?last=50").body.c_str());
        if (frames.HasParseError() || !frames.IsArray())
            return;
        for (const auto& frame : frames.GetArray()) {
            const int64_t index = frame["index"].GetInt64();
            if (index <= lastFrame)
                continue;
            lastFrame = index;
            for (const auto& c : frame["channels"].GetArray()) {
                colours.Add(c["id"].GetInt(), {c["r"].GetDouble(), c["g"].GetDouble(), c["b"].GetDouble()});
            }
        }
    }

    PulsePlayer player;
    int64_t lastFrame = -1;
};

TEST_P(MusicEveryLampProgramTest, EveryChannelOfTheSelectedAreaChangesColour) {
    ASSERT_EQ(TenLampArea().index, GetParam().tenLampAreaFirst ? 0 : 1);
    ASSERT_TRUE(player.Start(pulse, {"Noise", "noise", ""}, NoiseBursts(pulse)));
    ASSERT_TRUE(StartProgram()) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();
    client.Send(R"({"command":"start_sync","data":{"mode":"music"}})");
    ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "syncing"; }))
        << ProgramOutput();
    ASSERT_TRUE(FramesArrive()) << ProgramOutput();
    EXPECT_EQ(StreamingArea(), TenLampArea().v2id) << "the program streams to another area than the user's";

    ChannelColours colours;
    const auto started = std::chrono::steady_clock::now();
    const bool allChanged = WaitUntil(
        [&] {
            Look(colours);
            return colours.AllChanged();
        },
        30s);
    std::printf("%s: %s after %lld ms\n%s", GetParam().name.c_str(), allChanged ? "all ten changed" : "not all changed",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                        .count()),
                colours.Text().c_str());
    EXPECT_TRUE(allChanged) << colours.Text() << ProgramOutput();
}

INSTANTIATE_TEST_SUITE_P(AreaOrders, MusicEveryLampProgramTest,
                         ::testing::Values(AreaOrder{"ListedAfterATwoLampArea", false},
                                           AreaOrder{"ListedFirst", true}),
                         [](const ::testing::TestParamInfo<AreaOrder>& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::test
