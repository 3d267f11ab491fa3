// The update state the check-for-updates screen shows when a check fails: the application object
// with the real update client, in a network namespace of the test's own where the update service
// is unreachable in each of the ways a computer meets.
#include "common/app/AppFakes.h"
#include "common/app/OnlinePeerFixture.h"
#include "common/netns/NetworkNamespace.h"
#include "common/netns/SilentNameServer.h"
#include "common/sim/ChildProcess.h"

#include "Source/Backend/KestromBackend.h"
#include "Source/Backend/OnlineServices.h"
#include "Source/Config/Configuration.h"
#include "Source/Config/DefaultConfiguration.h"
#include "Source/UI/App/TarvoApp.h"
#include "tests/common/qt/EventLoop.h"
#include "tests/common/qt/GuiApplication.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QWindow>


#include <filesystem>
#include <memory>

namespace Corvane {
namespace {

using namespace std::chrono_literals;
using corvane::test::ChildProcess;
using corvane::test::NetworkNamespace;
using corvane::test::ScratchFolder;
using corvane::test::SilentNameServer;

enum class Failure { noRoute, resolverNeverAnswers, http500, unreadableBody, readOnlyInstallation };

struct FailureCase {
    const char* name;
    Failure failure;
};

class UpdateCheckFailuresTest : public corvane::test::OnlinePeerTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(TestQt::EnsureGuiApplication());
        // Everything that opens a socket from here on (the peer, the update client's threads) is in
        // the namespace: only its loopback link is up, nothing is routed.
        ASSERT_TRUE(space.valid()) << space.error();
        entered = std::make_unique<NetworkNamespace::Entered>(space);
        ASSERT_TRUE(entered->ok() && space.setLinkUp("lo", true));
        nameServer = SilentNameServer::SystemNameServer();
        if (!nameServer.empty()) {
            ASSERT_EQ(ChildProcess::run({"ip", "addr", "add", nameServer + "/32", "dev", "lo"}).exit_code, 0);
            silentResolver = std::make_unique<SilentNameServer>(nameServer);
        }
        OnlinePeerTest::SetUp();
    }

    void TearDown() override {
        if (app && !app->IsQuitting()) app->Shutdown();
        app.reset();
        if (services) services->Stop();
    }

    // The program's start with a check that reaches the service (the pinned test channel, chosen
    // by the marker file in the home folder); later checks go to `releaseBase`.
    void StartUpToDate(const std::string& releaseBase, bool installationWritable) {
        Backend::CloudSettings settings = Settings();
        settings.releaseUpdateBase = releaseBase;
        services = Backend::OnlineServices::Create(
            {{Backend::UpdateService, Backend::CreateBackend(1, nullptr, settings)}});
        auto environment = fakes.Make();
        environment.makeOnlineServices = [this](const std::shared_ptr<Core::ICoreAccess>&) {
            return std::shared_ptr<Backend::IOnlineServices>(services);
        };
        environment.canUpdateInstallation = [installationWritable] { return installationWritable; };
        configuration = Config::CreateDefaultConfiguration(scratch / "config");
        peer->SetUpdateAnswer(200, R"({"updates":[]})");
        ScratchFolder::write(scratch / "TestUpdate.pin", "");
        app = std::make_shared<TarvoApp>(environment);
        ASSERT_TRUE(app->PreInit(configuration, nullptr, true, false));
        ASSERT_TRUE(TestQt::RunEventsUntil([&] { return app->IsInitialized() && !app->GetCheckingForUpdate(); }, 30s));
        std::filesystem::remove(scratch / "TestUpdate.pin");
    }

    // The status line of the check-for-updates screen (and, after a "|", its package-manager note
    // when that is shown).
    QString ShownStatus() {
        QQmlEngine* engine = nullptr;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (QQmlContext* context = QQmlEngine::contextForObject(window)) engine = context->engine();
        }
        if (engine == nullptr) return "no engine";
        QQmlComponent component(engine, QUrl("qrc:/UI/SCREEN_CheckForUpdates.qml"));
        std::unique_ptr<QObject> screen(component.create(engine->rootContext()));
        if (!screen) return component.errorString();
        QObject* status = screen->findChild<QObject*>("updateStatus");
        QObject* note = screen->findChild<QObject*>("packageManager");
        if (!status || !note)
            return "no status line";
        return status->property("text").toString() +
               (note->property("visible").toBool() ? "|" + note->property("text").toString() : QString());
    }

    NetworkNamespace space;
    std::unique_ptr<NetworkNamespace::Entered> entered;
    std::string nameServer;
    std::unique_ptr<SilentNameServer> silentResolver;
    test::FakeEnvironment fakes;
    std::shared_ptr<Backend::OnlineServices> services;
    std::shared_ptr<Config::Configuration> configuration;
    std::shared_ptr<TarvoApp> app;
};

TEST_F(UpdateCheckFailuresTest, AFailedCheckIsNeverUpToDateAndKeepsTheLastCheckTime) {
    const FailureCase cases[] = {
        {"no route to the service", Failure::noRoute},
        {"a resolver that never answers", Failure::resolverNeverAnswers},
        {"HTTP 500", Failure::http500},
        {"an unreadable body", Failure::unreadableBody},
        {"an installation the user cannot write", Failure::readOnlyInstallation},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.failure == Failure::resolverNeverAnswers && (!silentResolver || !silentResolver->Listening())) {
            ADD_FAILURE() << "no IPv4 name server in /etc/resolv.conf to stand in for";
            continue;
        }
        std::string releaseBase = peer->HttpsBase();
        if (c.failure == Failure::noRoute) releaseBase = "https://10.123.45.67";
        if (c.failure == Failure::resolverNeverAnswers) releaseBase = "https://updates.corvane.test";
        StartUpToDate(releaseBase, c.failure != Failure::readOnlyInstallation);
        ASSERT_FALSE(HasFatalFailure());
        const size_t questionsBefore = silentResolver ? silentResolver->Questions().size() : 0;
        ASSERT_TRUE(ShownStatus().contains("Up to date")) << ShownStatus().toStdString();
        app->SetLastCheckForUpdate(7);
        if (c.failure == Failure::http500) peer->SetUpdateAnswer(500, "{}");
        if (c.failure == Failure::unreadableBody) peer->SetUpdateAnswer(200, "<html>gateway</html>");

        app->SetCheckingForUpdate(true);
        ASSERT_TRUE(TestQt::RunEventsUntil([&] { return !app->GetCheckingForUpdate(); }, 60s));

        const QString status = ShownStatus();
        if (c.failure == Failure::readOnlyInstallation) {
            // The check reaches the service as any other; the screen adds where updates come from.
            EXPECT_FALSE(app->GetUpdateCheckFailed());
            EXPECT_TRUE(status.startsWith("L-Up to date")) << status.toStdString();
            EXPECT_TRUE(status.contains("|L-Updates for this installation come from the system's package manager."))
                << status.toStdString();
        } else {
            EXPECT_FALSE(status.contains("Up to date")) << status.toStdString();
            EXPECT_FALSE(status.contains("package manager")) << status.toStdString();
            EXPECT_TRUE(app->GetUpdateCheckFailed());
            EXPECT_TRUE(status.contains("Could not check")) << status.toStdString();
            EXPECT_EQ(app->GetLastCheckForUpdate(), 7) << "the last real check's time is kept";
        }
        if (c.failure == Failure::resolverNeverAnswers) {
            EXPECT_GT(silentResolver->Questions().size(), questionsBefore) << "the resolver was not asked";
        }
        app->Shutdown();
        app.reset();
        services->Stop();
        services.reset();
    }
}

}  // namespace
}  // namespace Corvane
