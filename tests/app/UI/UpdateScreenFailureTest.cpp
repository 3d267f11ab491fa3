// The check-for-updates screen with the real application object: a check asked for on the screen
// that does not reach the update service says so, with the time it was tried, on its first failure,
// whether an update is known or the program was up to date.
#include "common/app/AppFakes.h"

#include "Source/Config/Configuration.h"
#include "Source/Config/DefaultConfiguration.h"
#include "Source/UI/App/TarvoApp.h"
#include "tests/common/files/ScratchFolder.h"
#include "tests/common/qt/EventLoop.h"
#include "tests/common/qt/GuiApplication.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMetaObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <ostream>

namespace Corvane {
namespace {

using namespace std::chrono_literals;
using test::FakeEnvironment;
using test::UpdateCheck;

struct KnownState {
    const char* name;
    bool updateKnown;
    const char* status;
};

void PrintTo(const KnownState& state, std::ostream* out) {
    *out << state.name;
}

class UpdateScreenFailureTest : public ::testing::TestWithParam<KnownState> {
protected:
    void SetUp() override {
        ASSERT_TRUE(TestQt::EnsureGuiApplication());
        configuration = Config::CreateDefaultConfiguration(folder.path());
        auto environment = fakes.Make();
        // The package manager's installation: a known update offers a check, not an install.
        environment.canUpdateInstallation = [] { return false; };
        app = std::make_shared<TarvoApp>(environment);
        ASSERT_TRUE(app->PreInit(configuration, nullptr, true, false));
        ASSERT_TRUE(TestQt::RunEventsUntil([&] { return Checks() == 1; }, 20s));
        Client().Answer(GetParam().updateKnown);
        ASSERT_TRUE(TestQt::RunEventsUntil([&] { return app->IsInitialized() && !app->GetCheckingForUpdate(); }, 20s));
        ASSERT_EQ(app->GetAppUpdateAvailable(), GetParam().updateKnown);
    }

    void TearDown() override {
        screen.reset();
        if (app && !app->IsQuitting()) app->Shutdown();
        app.reset();
    }

    test::FakeUpdateClient& Client() { return *fakes.onlineServices->updateClient; }
    size_t Checks() {
        const auto entries = fakes.journal.Entries();
        return static_cast<size_t>(std::count(entries.begin(), entries.end(), "update: CheckForUpdate"));
    }

    // The screen, made in the program's own QML engine as the settings make it.
    QObject* Screen() {
        if (screen) return screen.get();
        QQmlEngine* engine = nullptr;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (QQmlContext* context = QQmlEngine::contextForObject(window)) engine = context->engine();
        }
        if (engine == nullptr) return nullptr;
        QQmlComponent component(engine, QUrl("qrc:/UI/SCREEN_CheckForUpdates.qml"));
        screen.reset(component.create(engine->rootContext()));
        EXPECT_TRUE(screen) << component.errorString().toStdString();
        return screen.get();
    }
    QObject* Child(const char* name) { return Screen() ? Screen()->findChild<QObject*>(name) : nullptr; }

    // A click on the screen's button whose check fails without reaching the service; true once the
    // button is offered again.
    bool FailedClick() {
        QObject* button = Child("updateAction");
        if (button == nullptr || !button->property("visible").toBool()) return false;
        const size_t checksBefore = Checks();
        if (!QMetaObject::invokeMethod(button, "clicked")) return false;
        if (!TestQt::RunEventsUntil([&] { return Checks() > checksBefore; }, 10s)) return false;
        Client().AnswerUnreached();
        return TestQt::RunEventsUntil([&] { return button->property("visible").toBool(); }, 10s);
    }

    corvane::test::ScratchFolder folder;
    std::shared_ptr<Config::Configuration> configuration;
    FakeEnvironment fakes{UpdateCheck::neverAnswers};
    std::shared_ptr<TarvoApp> app;
    std::unique_ptr<QObject> screen;
};

TEST_P(UpdateScreenFailureTest, TheFirstFailedCheckSaysSoWithItsTimeAndSoDoesTheNext) {
    ASSERT_NE(Child("failedAttempt"), nullptr);
    EXPECT_FALSE(Child("failedAttempt")->property("visible").toBool());
    EXPECT_EQ(Child("updateAction")->property("text").toString(), "L-Check for update");

    for (const char* click : {"first", "second"}) {
        SCOPED_TRACE(click);
        ASSERT_TRUE(FailedClick());
        EXPECT_TRUE(app->GetUpdateCheckFailed());
        QObject* attempt = Child("failedAttempt");
        EXPECT_TRUE(attempt->property("visible").toBool()) << "nothing says that the check failed";
        const QString text = attempt->property("text").toString();
        EXPECT_TRUE(QRegularExpression("^L-Tried at \\d\\d:\\d\\d:\\d\\d: ").match(text).hasMatch()) << text.toStdString();
        EXPECT_EQ(Child("updateStatus")->property("text").toString(), GetParam().status);
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, UpdateScreenFailureTest,
    ::testing::Values(KnownState{"UpdateKnown", true, "L-Update available! (9.9.9)"},
                      KnownState{"UpToDate", false, "L-Could not check for updates (1.2.3)"}),
    [](const ::testing::TestParamInfo<KnownState>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Corvane
