#include "SteppedLoopClock.h"
#include "SyncSimRig.h"
#include "ThreadNames.h"

#include "common/app/TestFrames.h"
#include "Source/Config/Palette.h"
#include "Source/Light/Sync/AudioLightSynchronizer.h"

#include <gtest/gtest.h>

#include <mutex>

namespace Qir {
namespace {

using corvane::test::AppLogCapture;
using corvane::test::BridgeSimProcess;
using corvane::test::Eventually;
using test::LightApiRig;

// A music analyser whose levels and events the test decides.
class ScriptedMusicAnalyser : public Audio::IMusicAnalyser {
public:
    void SetAudioInfo(const Audio::AudioInfo&, bool) override {}
    void Analyse(const Audio::AudioData&, const Audio::MusicAnalyserParams&, std::uint32_t channels, bool& minor,
                 bool& major, std::vector<float>& outputs) override {
        std::lock_guard<std::mutex> guard(lock);
        ++blocks;
        channelCounts.push_back(channels);
        minor = false;
        major = majorNext;
        majorNext = false;
        outputs.assign(channels, level);
    }
    void SetDebugger(std::weak_ptr<Audio::IMusicAnalyserDebugger>) override {}
    void SetOptions(const Audio::MusicAnalyserOptions& options) override {
        std::lock_guard<std::mutex> guard(lock);
        lastOptions = options;
    }
    void Reset() override {}
    std::uint32_t GetBlockSize() const override { return 512; }

    std::mutex lock;
    int blocks = 0;
    std::vector<std::uint32_t> channelCounts;
    bool majorNext = true;
    float level = 1.0f;
    Audio::MusicAnalyserOptions lastOptions;
};

Core::Config::Palette MakePalette(const std::vector<unsigned>& values) {
    std::vector<Core::Config::Scalar<unsigned>> colours;
    for (unsigned v : values) {
        colours.emplace_back(v, Core::Config::NoValidation<unsigned>());
    }
    return Core::Config::Palette(
        Core::Config::List<Core::Config::Scalar<unsigned>>(colours, Core::Config::NoValidation<std::vector<Core::Config::Scalar<unsigned>>>()),
        {});
}

void SetUserPalettes(Core::Config::CoreConfig& core, const std::vector<Core::Config::Palette>& palettes) {
    core.GetAppMode().GetMusic().GetPalettes() = Core::Config::List<Core::Config::Palette>(
        palettes, Core::Config::NoValidation<std::vector<Core::Config::Palette>>());
}

TEST(AudioLightSynchronizerOffline, PalettesSkipGreysRepeatShortOnesAndDropEmptyOnes) {
    AppLogCapture log;
    LightApiRig rig;
    auto& core = rig.configuration->core;
    SetUserPalettes(core, {MakePalette({10, 10, 10, 255, 255, 255}),                       // greys only
                           MakePalette({255, 0, 0, 0, 255, 0, 7, 7, 7, 0, 0, 255, 9}),   // three colours
                           MakePalette({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21})});
    auto synchronizer = AudioLightSynchronizer::Create(rig.core, std::make_shared<ScriptedMusicAnalyser>());
    const auto palettes = synchronizer->GetPalettes();
    ASSERT_EQ(palettes.size(), 7u);
    EXPECT_EQ(palettes[0].front(), (Graphics::Color{0xEF, 0x05, 0x06, 0, 8}));
    EXPECT_EQ(palettes[4].back(), (Graphics::Color{0xE0, 0x3E, 0x26, 0, 8}));
    ASSERT_EQ(palettes[5].size(), 30u);
    EXPECT_EQ(palettes[5][0], (Graphics::Color{255, 0, 0, 0, 8}));
    EXPECT_EQ(palettes[5][2], (Graphics::Color{0, 0, 255, 0, 8}));
    EXPECT_EQ(palettes[5][3], palettes[5][0]);
    EXPECT_EQ(palettes[5][29], palettes[5][2]);
    EXPECT_EQ(palettes[6].size(), 30u);
    EXPECT_EQ(core.GetAppMode().GetMusic().GetPalettes().Size(), 2u) << "the grey palette left the configuration";

    synchronizer->SetPalette(99);
    EXPECT_EQ(synchronizer->GetPalette(), 6u);
    EXPECT_EQ(core.GetAppMode().GetMusic().GetDefaultPalette(), 6u);

    // The selected palette grows to 33 colours: the ranges follow it after the reload.
    std::vector<unsigned> values;
    for (unsigned i = 0; i < 33; ++i) {
        values.insert(values.end(), {i, 100u, 200u});
    }
    SetUserPalettes(core, {MakePalette({255, 0, 0}), MakePalette(values)});
    synchronizer->ReloadPalettes();
    using Range = MusicColorPicks::Range;
    EXPECT_EQ(synchronizer->GetRanges(),
              (std::array<Range, 4>{Range{0, 32}, Range{0, 10}, Range{11, 21}, Range{22, 32}}));

    synchronizer->SetPreset(9);
    EXPECT_EQ(core.GetAppMode().GetMusic().GetDefault(), core.GetAppMode().GetMusic().GetPresets().Size() - 1);

    synchronizer->Start();  // no bridge, no selected area
    EXPECT_EQ(log.Lines().back(), "Unable to initialize qir light source, check your code!\n");
    EXPECT_EQ(synchronizer->GetMusicConfig().get(), static_cast<IMusicConfig*>(synchronizer.get()));
}

// A hand-edited or damaged file: components above 255 are no colour, like greys, and the log says
// which stored palette lost colours and which was removed.
TEST(AudioLightSynchronizerOffline, ColoursAboveTheByteRangeAreSkippedAndTheDamagedPaletteIsLogged) {
    AppLogCapture log;
    LightApiRig rig;
    auto& core = rig.configuration->core;
    SetUserPalettes(core,
                    {MakePalette({300, 0, 0, 255, 0, 0, 0, 0, 70000, 0, 255, 0, 4294967295u, 0, 0, 999, 999, 999}),
                     MakePalette({256, 256, 0, 10, 10, 10}),  // nothing but a damaged colour and a grey
                     MakePalette({4, 4, 4}),                  // greys only
                     MakePalette({0, 0, 255})});
    auto synchronizer = AudioLightSynchronizer::Create(rig.core, std::make_shared<ScriptedMusicAnalyser>());

    const auto palettes = synchronizer->GetPalettes();
    ASSERT_EQ(palettes.size(), 7u);
    const Graphics::Color red{255, 0, 0, 0, 8}, green{0, 255, 0, 0, 8}, blue{0, 0, 255, 0, 8};
    ASSERT_EQ(palettes[5].size(), 30u);
    for (std::size_t i = 0; i < palettes[5].size(); ++i) {
        EXPECT_EQ(palettes[5][i], i % 2 == 0 ? red : green) << "colour " << i << " of the damaged palette";
    }
    EXPECT_EQ(palettes[6].front(), blue);
    EXPECT_EQ(core.GetAppMode().GetMusic().GetPalettes().Size(), 2u);

    const std::string prefix = "[AudioLightSynchronizer::ReloadPalettes] /Core/AppMode/Music/Palettes/";
    EXPECT_EQ(log.Count(prefix + "0 is damaged: 4 of its colours hold values above 255 and are skipped\n"), 1);
    EXPECT_EQ(log.Count(prefix + "1 is damaged: 1 of its colours hold values above 255 and are skipped\n"), 1);
    EXPECT_EQ(log.Count(prefix + "1 holds no colour the lights can show and is removed\n"), 1);
    EXPECT_EQ(log.Count(prefix + "2 holds no colour the lights can show and is removed\n"), 1);
    EXPECT_EQ(log.Count(prefix + "3 "), 0) << "a sound palette is not logged";
}

TEST(AudioLightSynchronizerOffline, ReloadingMusicSettingsHandsTheOptionsToTheAnalyser) {
    LightApiRig rig;
    auto analyser = std::make_shared<ScriptedMusicAnalyser>();
    auto synchronizer = AudioLightSynchronizer::Create(rig.core, analyser);
    rig.configuration->core.GetAppMode().GetMusic().SetMinFF(55);
    rig.configuration->core.GetAppMode().GetMusic().SetUseLAB(true);
    synchronizer->ReloadMusicSettings();
    std::lock_guard<std::mutex> guard(analyser->lock);
    EXPECT_EQ(analyser->lastOptions.MinFF, 55.0f);
    EXPECT_TRUE(analyser->lastOptions.UseLAB);
}

// The audio synchroniser streaming to the simulator's three lamps, or on another fixture to the first
// of the light API's `areas` areas.
class AudioSyncOnSimulator : public ::testing::Test {
protected:
    explicit AudioSyncOnSimulator(const std::string& fixture = "one-area.json", std::int32_t areas = 1)
        : sim{corvane::test::bridge_sim_binary(), corvane::test::PkiDir(),
              {"--fixture", corvane::test::bridge_sim_fixture(fixture)}, BridgeSimProcess::Dtls::on},
          areaCount(areas) {}

    void SetUp() override {
        ASSERT_TRUE(sim.started()) << sim.output();
        support::set_additional_bridge_ca_certificates(
            corvane::test::PemBlocks(corvane::test::ReadFile(corvane::test::PkiDir() + "/roots.pem")));
        ASSERT_TRUE(sim.warm_up_https());
        rig = std::make_unique<test::SyncRig>();
        ASSERT_TRUE(rig->PairWith(sim));
        StoreAreas(rig->configuration->core);
        ASSERT_TRUE(rig->ConnectAndActivate(areaCount));
    }
    // The areas the configuration holds from an earlier run; none by default.
    virtual void StoreAreas(Core::Config::CoreConfig&) {}
    void TearDown() override {
        if (synchronizer) {
            synchronizer->Stop();
        }
    }

    void Create() {
        synchronizer = AudioLightSynchronizer::Create(rig->Access(), analyser);
        synchronizer->OnAudioInfo({32, 48000, 2, Audio::AudioSampleFormat::Float32, 10.0});
    }

    // Two blocks of silence in one buffer.
    void FeedAudio() {
        std::vector<float> samples(2 * 1024, 0.0f);
        Audio::AudioData data;
        data.samples = samples.data();
        data.frames = 1024;
        synchronizer->OnAudioData(data);
    }

    // The last stream message's channels, as (r, g, b) in 16 bits, by channel id.
    std::map<int, std::array<int, 3>> LastChannels() {
        const auto frames = support::JSONNode::parse(sim.control("GET", "/control/frames?last=1").body);
        std::map<int, std::array<int, 3>> result;
        if (frames.size() == 0) {
            return result;
        }
        for (const auto& c : frames.at(0).get("channels")) {
            result[static_cast<int>(c.get("id").as_int())] = {static_cast<int>(c.get("r").as_int()),
                                                              static_cast<int>(c.get("g").as_int()),
                                                              static_cast<int>(c.get("b").as_int())};
        }
        return result;
    }

    BridgeSimProcess sim;
    std::int32_t areaCount;
    std::unique_ptr<test::SyncRig> rig;
    std::shared_ptr<ScriptedMusicAnalyser> analyser = std::make_shared<ScriptedMusicAnalyser>();
    std::shared_ptr<AudioLightSynchronizer> synchronizer;
};

bool Lit(const std::array<int, 3>& c) {
    return c[0] + c[1] + c[2] > 3000;
}

TEST_F(AudioSyncOnSimulator, PickedPaletteColoursReachEveryLamp) {
    Create();
    synchronizer->Start();
    ASSERT_EQ(synchronizer->GetLightEffectCount(), 3u);
    FeedAudio();
    {
        std::lock_guard<std::mutex> guard(analyser->lock);
        EXPECT_EQ(analyser->blocks, 2);
        EXPECT_EQ(analyser->channelCounts.front(), 3u);
    }
    ASSERT_EQ(synchronizer->GetTargetColors().size(), 3u);
    EXPECT_TRUE(Eventually([&] {
        const auto channels = LastChannels();
        return channels.size() == 3 && Lit(channels.at(0)) && Lit(channels.at(1)) && Lit(channels.at(2));
    }));
    double r, g, b;
    synchronizer->GetChannelColor(1, r, g, b);
    EXPECT_GT(r + g + b, 0.0);
    EXPECT_TRUE(Eventually([&] { return synchronizer->GetAverageFps() > 0.0; }));
    EXPECT_EQ(test::ThreadNames().count("ALSInpterpolati"), 1u);
}

TEST_F(AudioSyncOnSimulator, TwoChannelsAlternateOverThreeLamps) {
    rig->configuration->core.GetAppMode().GetMusic().SetMaxChannelCount(2);
    rig->configuration->core.GetAppMode().GetMusic().GetPresets()[rig->configuration->core.GetAppMode().GetMusic().GetDefault()].SetAlpha_LAB(1.0f);
    Create();
    synchronizer->Start();
    FeedAudio();
    ASSERT_EQ(synchronizer->GetTargetColors().size(), 2u);
    EXPECT_TRUE(Eventually([&] {
        const auto channels = LastChannels();
        return channels.size() == 3 && Lit(channels.at(0)) && channels.at(0) == channels.at(2);
    }));
    std::lock_guard<std::mutex> guard(analyser->lock);
    EXPECT_EQ(analyser->channelCounts.front(), 2u);
}

// In the Lab mode the lightness carries level, gain and brightness, and the converted colour is
// what the lamps get (it used to be dropped, leaving them dark).
TEST_F(AudioSyncOnSimulator, LabModeColoursReachTheLamps) {
    rig->configuration->core.GetAppMode().GetMusic().SetUseLAB(true);
    Create();
    synchronizer->Start();
    FeedAudio();
    EXPECT_TRUE(Eventually([&] {
        const auto channels = LastChannels();
        return channels.size() == 3 && Lit(channels.at(0)) && Lit(channels.at(1));
    }));
    const auto records = synchronizer->GetChannelRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_GT(records[0].r + records[0].g + records[0].b, 0.0f);
}

// The loop runs on a clock the test moves: five seconds after the last audio block every pass
// lowers each channel's level once (level x 0.99 + 0.001, settling at 0.1); before that it holds.
TEST_F(AudioSyncOnSimulator, FiveSecondsWithoutAudioLowerTheLevelsOncePerPass) {
    using namespace std::chrono_literals;
    test::SteppedLoopClock clock;
    Create();
    synchronizer->SetLoopClock(clock.Clock());
    synchronizer->Start();
    FeedAudio();  // the scripted analyser gives every channel the level 1
    ASSERT_TRUE(clock.WaitForSleeps(1));
    const auto levels = [&] {
        std::vector<float> result;
        for (const auto& record : synchronizer->GetChannelRecords()) {
            result.push_back(record.level);
        }
        return result;
    };
    ASSERT_EQ(levels(), std::vector<float>(3, 1.0f));

    clock.Advance(4980ms);  // the next pass begins after its 16 ms sleep: 4996 ms after the block
    clock.AllowSleeps(1);
    ASSERT_TRUE(clock.WaitForSleeps(2));
    EXPECT_EQ(levels(), std::vector<float>(3, 1.0f));

    float expected = 1.0f;
    for (const int passes : {1, 11}) {
        const std::size_t sleeps = clock.Sleeps().size();
        clock.AllowSleeps(static_cast<std::uint64_t>(passes));
        ASSERT_TRUE(clock.WaitForSleeps(sleeps + static_cast<std::size_t>(passes)));
        for (int i = 0; i < passes; ++i) {
            expected = expected * 0.99f + 0.001f;
        }
        for (float level : levels()) {
            EXPECT_NEAR(level, expected, 1e-5f) << "after " << passes << " more passes";
        }
    }
    EXPECT_LT(expected, 0.9f);
}

// The user's ten-lamp area stored from an earlier run heads the light API's list (and is selected)
// while the bridge lists a two-lamp area before it.
class AudioSyncOnAreaListedSecond : public AudioSyncOnSimulator {
protected:
    AudioSyncOnAreaListedSecond() : AudioSyncOnSimulator("study-before-ten-lamps.json", 2) {}

    void StoreAreas(Core::Config::CoreConfig& core) override {
        core.GetEntertainmentGroups().Add(Core::Config::EntertainmentGroup(TenLampArea(), "", "", 1.0f));
    }

    std::string TenLampArea() {
        const auto state = support::JSONNode::parse(sim.control("GET", "/control/state").body);
        for (const auto& area : state.get("areas")) {
            if (area.get("id").as_string() == "200") {
                return area.get("v2id").as_string();
            }
        }
        return {};
    }
};

TEST_F(AudioSyncOnAreaListedSecond, EffectsRecordsAndLampsFollowTheSelectedArea) {
    ASSERT_EQ(rig->api->GetSelectedArea().Name, "TV area");
    ASSERT_EQ(rig->api->GetStream()->GetGroups()->front()->GetName(), "Study area");
    Create();
    synchronizer->Start();
    EXPECT_EQ(synchronizer->GetLightEffectCount(), 10u);
    FeedAudio();
    {
        std::lock_guard<std::mutex> guard(analyser->lock);
        ASSERT_FALSE(analyser->channelCounts.empty());
        EXPECT_EQ(analyser->channelCounts.front(), 10u);
    }
    EXPECT_EQ(synchronizer->GetChannelRecords().size(), 10u);
    EXPECT_EQ(synchronizer->GetTargetColors().size(), 10u);
    std::map<int, std::array<int, 3>> channels;
    EXPECT_TRUE(Eventually([&] {
        channels = LastChannels();
        return channels.size() == 10 &&
               std::all_of(channels.begin(), channels.end(), [](const auto& channel) { return Lit(channel.second); });
    }));
    std::string unlit;
    for (const auto& [id, colour] : channels) {
        unlit += Lit(colour) ? "" : " " + std::to_string(id);
    }
    EXPECT_EQ(unlit, "") << "channels left dark of " << channels.size();
}

}  // namespace
}  // namespace Qir
