// The update pump's usage statistics of an Audio session: the application in front when it is
// known, else every known application that runs, sampled once per 30 ticks after the listing.

#include "SessionFakes.h"

#include "Source/Config/Configuration.h"
#include "Source/Config/DefaultConfiguration.h"
#include "Source/Tracker/AppLogWhitelist.h"
#include "Source/UI/App/TarvoApp.h"
#include "common/files/ScratchFolder.h"
#include "tests/common/app/TrackerFakes.h"
#include "tests/common/qt/EventLoop.h"
#include "tests/common/qt/GuiApplication.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <map>
#include <string>
#include <vector>

namespace Corvane {
namespace {

Util::Process ProcessPlaying(int64_t pid, const std::wstring& path, const std::wstring& title) {
    Util::Process process;
    process.pid = pid;
    process.path = path;
    process.title = title;
    return process;
}

// The session counts of the named entries so far.
std::map<std::string, int> Counts() {
    std::map<std::string, int> counts;
    for (const auto& entry : AppLogWhitelist::Instance().GetEntries()) {
        counts[entry.logName] += entry.hitCount;
    }
    return counts;
}

TEST(AudioUsageStatistics, TheKnownApplicationInFrontElseEveryKnownOneThatRuns) {
    struct Case {
        const char* name;
        Util::Process front;
        std::vector<Util::Process> running;
        std::map<std::string, int> counted;  // rises of the named entries after one sample
    };
    const Util::Process spotify = ProcessPlaying(11, L"/usr/bin/spotify", L"Spotify Premium");
    const Util::Process vlc = ProcessPlaying(12, L"/usr/bin/vlc", L"song.mp3 - VLC media player");
    const Util::Process editor = ProcessPlaying(13, L"/usr/bin/gedit", L"notes.txt");
    const Case cases[] = {
        {"known in front: the others are not looked at", spotify, {spotify, vlc}, {{"Spotify", 1}, {"VLC", 0}}},
        {"unknown in front: each known one that runs, once", editor, {editor, vlc, spotify, vlc},
         {{"Spotify", 1}, {"VLC", 1}}},
        {"known in front, alone", vlc, {vlc}, {{"Spotify", 0}, {"VLC", 1}}},
        {"nothing known", editor, {editor}, {{"Spotify", 0}, {"VLC", 0}}},
    };
    ASSERT_TRUE(TestQt::EnsureGuiApplication());
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        corvane::test::ScratchFolder folder;
        auto configuration = Config::CreateDefaultConfiguration(folder.path());
        configuration->GetAppConfig().SetStartSyncAtStartup(false);
        configuration->GetAppConfig().SetAgreement(true);
        configuration->GetCoreConfig().GetAppMode().SetDefault("Music");
        test::SessionFakes fakes;
        auto explorer = std::make_shared<corvane::test::ScriptedProcessExplorer>();
        explorer->foreground = test.front;
        explorer->appList = test.running;
        auto environment = fakes.Make();
        environment.coreMakers.makeProcessExplorer = [explorer] { return std::shared_ptr<Util::IProcessExplorer>(explorer); };
        auto app = std::make_shared<TarvoApp>(std::move(environment));
        ASSERT_TRUE(app->PreInit(configuration, nullptr, true, false));
        ASSERT_TRUE(TestQt::RunEventsUntil([&] { return app->IsInitialized() && app->GetConnected(); }));
        app->GetUpdateTimer()->stop();
        app->SetStreamingFromUser(true);
        ASSERT_TRUE(app->GetStreaming());

        const auto before = Counts();
        const auto tick = [&] { ASSERT_TRUE(QMetaObject::invokeMethod(app.get(), "OnUpdate", Qt::DirectConnection)); };
        for (int i = 0; i < 29; ++i) tick();
        EXPECT_EQ(explorer->listings, 0) << "no listing before the 30th tick";
        tick();
        EXPECT_EQ(explorer->listings, 1);
        tick();
        EXPECT_EQ(explorer->foregroundQueries, 0) << "the sample waits for the listing";
        explorer->Release();
        ASSERT_TRUE(TestQt::RunEventsUntil([&] {
            tick();
            return explorer->foregroundQueries > 0;
        }));
        const auto after = Counts();
        for (const auto& [name, rise] : test.counted) {
            EXPECT_EQ(after.at(name) - before.at(name), rise) << name;
        }
        app->SetStreamingFromUser(false);
        app->Shutdown();
    }
}

}  // namespace
}  // namespace Corvane
