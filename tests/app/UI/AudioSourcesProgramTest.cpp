// The audio sources offered on the running program's Audio preferences screen (build/bin/Corvane on
// a desktop with a window manager, see ProgramRig): an application that starts playing after the
// program does is offered within moments, and the user can choose it.

#include "common/program/ProgramRigTest.h"
#include "common/qt/EventLoop.h"
#include "common/walk/Locator.h"
#include "common/walk/ProbeClient.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;
using corvane::test::PointInWindow;
using corvane::test::ProgramRigTest;
using corvane::test::PulsePlayer;
using corvane::test::PulseServer;
using corvane::test::ScratchFolder;

// The main window's width while it shows no settings.
constexpr int kWidthWithoutSettings = 472;

class AudioSourcesProgramTest : public ProgramRigTest {
protected:
    AudioSourcesProgramTest() { options.windowManager = true; }

    void TearDown() override {
        player.Stop();
        ProgramRigTest::TearDown();
    }

    rapidjson::Document SavedConfiguration() const {
        rapidjson::Document config;
        config.Parse(ScratchFolder::read(DataFile("config.json")).c_str());
        return config;
    }

    std::string SavedPreferredSource() const {
        const auto config = SavedConfiguration();
        if (!config.IsObject() || !config.HasMember("Core") || !config["Core"].HasMember("PreferredAudioDevice") ||
            !config["Core"]["PreferredAudioDevice"].IsString()) {
            return {};
        }
        return config["Core"]["PreferredAudioDevice"].GetString();
    }

    PulsePlayer player;
    corvane::test::walk::ProbeClient probe{*this};
};

// The list of sources is open on the screen when the player starts: its row appears in it (the
// settings republish the list on the sound server's event) and choosing it is saved.
TEST_F(AudioSourcesProgramTest, PlayerStartedAfterTheProgramIsOfferedAndCanBeChosen) {
    probe.Attach();
    ASSERT_TRUE(StartProgram()) << ProgramOutput();
    ASSERT_TRUE(WaitForMainInitialisation()) << ProgramOutput();

    // Points of the window (1004 by 720 with the settings open): the settings button, the Audio
    // preferences entry, the source list (its current entry, then its rows below it, 36 high: the
    // system output, the system input of the rig's sound server, then the applications by name).
    constexpr PointInWindow kSettingsButton{365, 63};
    constexpr PointInWindow kAudioPreferencesEntry{162, 494};
    constexpr PointInWindow kSourceList{600, 223};
    constexpr PointInWindow kFirstRow{600, 259};
    constexpr PointInWindow kPlayerRow{600, 331};

    ASSERT_TRUE(ClickUntil(kSettingsButton, [&] { return GeometryOf(MainWindow()).width > kWidthWithoutSettings; }))
        << "the settings did not open\n" << ProgramOutput();
    // The list is open once its row for the system output covers the text below the list.
    const QRgb closed = PixelInMainWindow(kFirstRow);
    ASSERT_TRUE(ClickInMainWindow(kAudioPreferencesEntry));
    // The screen slides in before its list can be opened, and the open list is judged once it
    // stands still.
    const auto audioPreferences = [](const corvane::test::walk::ItemTree& t) {
        return FindShown(t, corvane::test::walk::Type("SCREEN_AudioPreferences")) != nullptr;
    };
    ASSERT_TRUE(probe.LookUntil(audioPreferences)) << "the Audio preferences did not open\n" << ProgramOutput();
    ASSERT_TRUE(ClickUntil(kSourceList, [&] { return PixelInMainWindow(kFirstRow) != closed; }))
        << "the source list did not open";
    ASSERT_TRUE(probe.LookUntil([](const corvane::test::walk::ItemTree&) { return true; })) << ProgramOutput();
    const QRgb beforePlaying = PixelInMainWindow(kPlayerRow);

    ASSERT_TRUE(player.Start(pulse, {"Tone Player", "toneplayer", "org.example.TonePlayer"},
                             pulse.WriteSignal(PulseServer::Signal::Sine, 60.0, 0.3f)));
    const auto started = std::chrono::steady_clock::now();
    const bool offered = TestQt::RunEventsUntil([&] { return PixelInMainWindow(kPlayerRow) != beforePlaying; }, 10s);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    ASSERT_TRUE(offered) << "no row for the player in the open source list\n" << ProgramOutput();
    EXPECT_LE(waited.count(), 5000);
    RecordProperty("offered_after_ms", static_cast<int>(waited.count()));

    ASSERT_TRUE(ClickInMainWindow(kPlayerRow));
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return SavedPreferredSource() == "org.example.TonePlayer"; }, 10s))
        << "saved: \"" << SavedPreferredSource() << "\"\n" << ProgramOutput();
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

}  // namespace
