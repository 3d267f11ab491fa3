// The real application object with the real QML screens, as the program runs them: the program's
// own services in simulator mode against the bridge simulator, on a private Xvfb, inside a network
// namespace of the test's own (the simulator's fixed ports meet no other test). The program pairs,
// selects the area and syncs; the test then opens every page and window the screens have and
// fails on any warning or error that Qt or the QML engine wrote into the program's log.

#include "Source/Config/Configuration.h"
#include "Source/Config/DefaultConfiguration.h"
#include "Source/UI/App/TarvoApp.h"
#include "Source/UI/Quick/CustomQuickWindow.h"
#include "Source/UI/TranslationLoader.h"
#include "Source/UI/UIType.h"
#include "tests/common/app/GuiOnXvfb.h"
#include "tests/common/app/AppLogSession.h"
#include "tests/common/files/ScratchFolder.h"
#include "tests/common/netns/NetworkNamespace.h"
#include "tests/common/qt/EventLoop.h"
#include "tests/common/qt/ProcessOfItsOwn.h"
#include "tests/common/sim/BridgeSimProcess.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace Corvane {
namespace {

using namespace std::chrono_literals;

constexpr const char* kBridgeId = "a1b2c3fffe123456";

// The Qt messages of the program's log ("QT Warning: ...", "QT Critical: ...", "QT Fatal: ...").
// None is expected: on this platform nothing Qt or the QML engine reports has needed allowing, so
// every message is a fault of the screens or of what the program publishes to them.
std::vector<std::string> UnexpectedQtMessages(const std::string& log) {
    std::vector<std::string> found;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        const bool qtMessage = line.find("QT Warning:") != std::string::npos ||
                               line.find("QT Critical:") != std::string::npos ||
                               line.find("QT Fatal:") != std::string::npos;
        if (qtMessage) {
            found.push_back(line);
        }
    }
    return found;
}

// True once no QML loader below the window is still loading its screen.
bool LoadersSettled(QQuickWindow* window) {
    constexpr int kLoading = 2;  // Loader.Loading
    for (QObject* object : window->contentItem()->findChildren<QObject*>()) {
        if (object->inherits("QQuickLoader") && object->property("status").toInt() == kLoading) {
            return false;
        }
    }
    return true;
}

class ProgramScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "the whole program under the thread sanitizer reports hand-overs inside Qt and Mesa";
#endif
        if (TestQt::RanInAChildProcess()) {
            return;
        }
        ASSERT_TRUE(networkNamespace.valid()) << networkNamespace.error();
        entered = std::make_unique<corvane::test::NetworkNamespace::Entered>(networkNamespace);
        ASSERT_TRUE(entered->ok());
        ASSERT_TRUE(networkNamespace.setLinkUp("lo", true));
        if (corvane::test::GuiOnXvfb({1920, 1080, 24, {}}) == nullptr) {
            GTEST_SKIP() << "needs its own process with an X server";
        }

        const std::string pki = corvane::test::bridge_sim_pki(kBridgeId);
        simulator = std::make_unique<corvane::test::BridgeSimProcess>(
            corvane::test::bridge_sim_binary(), pki,
            std::vector<std::string>{"--fixture", corvane::test::bridge_sim_fixture("one-area.json"), "--https",
                                     "127.0.0.1:443", "--udp", "127.0.0.1:2100", "--link-pressed"});
        ASSERT_TRUE(simulator->started()) << simulator->output();
        ASSERT_TRUE(simulator->warm_up_https());
        setenv("CORVANE_SIMULATOR_ROOTS", (pki + "/roots.pem").c_str(), 1);
        // The update check goes to a loopback port where nothing listens.
        setenv("CORVANE_UPDATE_BASE", "https://127.0.0.1:9", 1);
        // The program's own folders (login item, caches) stay in the scratch folder.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            const char* old = std::getenv(name);
            savedEnvironment.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
            setenv(name, scratch.path().c_str(), 1);
        }

        log = std::make_unique<corvane::test::AppLogSession>(scratch.path(), corvane::test::AppLogSession::Output::Shown);
        configuration = Config::CreateDefaultConfiguration(scratch.path());
        configuration->GetCoreConfig().SetUseSimulator(true);
        configuration->GetCoreConfig().SetLoggingEnabled(true);
        configuration->GetCoreConfig().GetAppMode().SetDefault("Video");
        configuration->GetAppConfig().SetAgreement(true);
        configuration->GetAppConfig().SetStartSyncAtStartup(true);
        configuration->GetAppConfig().SetShowSplash(0);

        // English texts, as the program entry installs them.
        translations.Load("en");
        translations.Install();
        app = std::make_shared<TarvoApp>();
        ASSERT_TRUE(app->PreInit(configuration, nullptr, false, false));
    }

    void TearDown() override {
        if (app && !app->IsQuitting()) {
            app->Shutdown();
        }
        app.reset();
        log.reset();
        unsetenv("CORVANE_SIMULATOR_ROOTS");
        unsetenv("CORVANE_UPDATE_BASE");
        for (const auto& [name, value] : savedEnvironment) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

    std::string ProgramLog() const { return corvane::test::ScratchFolder::read(scratch / "log.txt"); }

    // Sets a property of the application object as the screens do and lets the window settle.
    void Show(const char* property, const QVariant& value) {
        ASSERT_TRUE(app->setProperty(property, value)) << property;
        Settle();
    }

    void Settle() {
        QQuickWindow* window = app->GetMainWindow();
        ASSERT_TRUE(TestQt::RunEventsUntil([&] { return LoadersSettled(window); }, 20s));
        // A rendered frame runs the bindings, loaders and effects of what is now shown.
        EXPECT_FALSE(window->grabWindow().isNull());
    }

    // Saves a picture of the window when CORVANE_SCREENSHOT_DIR names a folder (for looking at it).
    static void SavePicture(QQuickWindow* window, const std::string& name) {
        const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR");
        if (folder != nullptr && folder[0] != '\0') {
            window->grabWindow().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
        }
    }

    corvane::test::NetworkNamespace networkNamespace;
    std::unique_ptr<corvane::test::NetworkNamespace::Entered> entered;
    std::unique_ptr<corvane::test::BridgeSimProcess> simulator;
    corvane::test::ScratchFolder scratch;
    std::unique_ptr<corvane::test::AppLogSession> log;
    std::shared_ptr<Config::Configuration> configuration;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment;
    TranslationLoader translations;
    std::shared_ptr<TarvoApp> app;
};

TEST_F(ProgramScreensTest, EveryScreenLoadsWithoutQmlWarningsWhileTheProgramSyncs) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    ASSERT_TRUE(TestQt::RunEventsUntil(
        [&] {
            QQuickWindow* window = app->GetMainWindow();
            return window != nullptr && window->isExposed() && app->property("connected").toBool() &&
                   app->property("streaming").toBool();
        },
        60s))
        << ProgramLog();
    QQuickWindow* window = app->GetMainWindow();
    // The frameless window class of the program, not a plain QML window.
    EXPECT_NE(qobject_cast<CustomQuickWindow*>(window), nullptr);
    Settle();
    SavePicture(window, "main-window-syncing");

    // Every settings screen, the developer options included.
    Show("developerMode", true);
    Show("openSettings", true);
    for (int section = UIType::Bridges; section <= UIType::DeveloperOptions; ++section) {
        Show("settingsScreen", QVariant::fromValue(static_cast<UIType::SettingsSection>(section)));
        SavePicture(window, "settings-" + std::to_string(section));
    }
    Show("openSettings", false);
    // The pairing of another bridge, the help and the onboarding pages.
    Show("connectToNewBridge", true);
    Show("connectToNewBridge", false);
    Show("showHelp", true);
    Show("showHelp", false);
    for (int step : {0, 1, 2, 3, -1}) {
        Show("onboardingStep", step);
        SavePicture(window, "onboarding-" + std::to_string(step));
    }
    // The other windows of the engine: splash, update prompt and the developer windows.
    for (QWindow* other : QGuiApplication::topLevelWindows()) {
        auto* quickWindow = qobject_cast<QQuickWindow*>(other);
        if (quickWindow == nullptr || quickWindow == window) {
            continue;
        }
        quickWindow->show();
        ASSERT_TRUE(TestQt::RunEventsUntil([&] { return quickWindow->isExposed(); }, 20s));
        EXPECT_FALSE(quickWindow->grabWindow().isNull());
        quickWindow->hide();
    }

    app->Shutdown();
    const auto unexpected = UnexpectedQtMessages(ProgramLog());
    std::string listed;
    for (const auto& line : unexpected) {
        listed += line + "\n";
    }
    EXPECT_TRUE(unexpected.empty()) << listed;
}

}  // namespace
}  // namespace Corvane
