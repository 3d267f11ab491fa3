#include "Source/Platform/CoreAccess.h"
#include "Source/Platform/Executor.h"
#include "Source/Platform/Folders.h"
#include "Source/Platform/Log.h"
#include "common/app/AppLogSession.h"
#include "common/files/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using corvane::test::ScratchFolder;

// The locator only stores and hands on the services of other areas, so the fakes stand behind
// pointers typed as those interfaces; only the fakes' own makers and pumps look through them.
template <typename Interface, typename Fake>
std::shared_ptr<Interface> AsService(const std::shared_ptr<Fake>& fake) {
    return std::shared_ptr<Interface>(fake, reinterpret_cast<Interface*>(fake.get()));
}

template <typename Fake, typename Interface>
Fake& FakeBehind(Interface& service) {
    return *reinterpret_cast<Fake*>(&service);
}

// Every fake writes what happens to it into one shared journal.
using Journal = std::vector<std::string>;

struct FakeService {
    FakeService(Journal& journal, std::string name) : journal(journal), name(std::move(name)) {}
    ~FakeService() { journal.push_back("destroyed " + name); }
    Journal& journal;
    std::string name;
};

struct FakeLightApi : FakeService {
    using FakeService::FakeService;
    int queuedFeedback = 0;
};

class RecordingHandler : public Core::ICoreHandler {
public:
    void OnAudioError(int code) override { audioErrors.push_back(code); }
    Util::TRect<int> GetCaptureZone() override { return {}; }
    void GetSceneLightData(Core::SceneLightData&) override {}
    std::vector<int> audioErrors;
};

struct Outcome {
    int audioStartCode = 0;
    int audioCapturerCode = 0;
};

class CoreAccessTest : public ::testing::Test {
protected:

    Core::CoreServiceMakers makers(const Outcome& outcome) {
        Core::CoreServiceMakers result;
        result.makeGraphicsDriver = [this](const std::shared_ptr<Core::ICoreAccess>& access) {
            journal.push_back("graphics driver, log: " + loggedSoFar());
            EXPECT_EQ(access.get(), locatorSeen);
            return AsService<Graphics::IGraphicsDriver>(std::make_shared<FakeService>(journal, "graphics driver"));
        };
        result.makeAudioService = [this, outcome](Core::ICoreAccess* access) {
            journal.push_back(std::string("audio service, executor ") + (access->GetExecutor() ? "ready" : "missing"));
            std::shared_ptr<Audio::IAudioService> service;
            if (outcome.audioStartCode == 0) {
                service = AsService<Audio::IAudioService>(std::make_shared<FakeService>(journal, "audio service"));
            }
            return std::make_pair(service, outcome.audioStartCode);
        };
        result.releaseAudioService = [this](const std::shared_ptr<Audio::IAudioService>& service) {
            journal.push_back("stop " + FakeBehind<FakeService>(*service).name);
        };
        result.makeLightApi = [this](const std::shared_ptr<Core::ICoreAccess>&, const std::shared_ptr<Qir::NetworkMonitor>&) {
            journal.push_back("light API");
            lightApi = std::make_shared<FakeLightApi>(journal, "light API");
            return AsService<Qir::IQirAPI>(lightApi);
        };
        result.releaseLightApi = [this](const std::shared_ptr<Qir::IQirAPI>& api) {
            journal.push_back(api ? "release light API" : "release no light API");
        };
        result.processNextFeedback = [this](Qir::IQirAPI& api) {
            FakeLightApi& fake = FakeBehind<FakeLightApi>(api);
            if (fake.queuedFeedback == 0) {
                return false;
            }
            --fake.queuedFeedback;
            journal.push_back("feedback");
            return true;
        };
        result.makeProcessExplorer = [this] {
            journal.push_back("process explorer");
            return AsService<Util::IProcessExplorer>(std::make_shared<FakeService>(journal, "process explorer"));
        };
        result.makeScreenCapturer = [this](const std::shared_ptr<Core::ICoreAccess>&) {
            journal.push_back("screen capturer");
            return AsService<ScreenCapture::IMultiScreenCapturer>(
                std::make_shared<FakeService>(journal, "screen capturer"));
        };
        result.makeAudioCapturer = [this, outcome](const std::shared_ptr<Core::ICoreAccess>&, int& code) {
            journal.push_back("audio capturer");
            code = outcome.audioCapturerCode;
            return code == 0 ? AsService<AudioCapture::IAudioCapturer>(
                                   std::make_shared<FakeService>(journal, "audio capturer"))
                             : nullptr;
        };
        return result;
    }

    std::shared_ptr<Core::CoreAccess> makeLocator(const Outcome& outcome) {
        auto locator = std::make_shared<Core::CoreAccess>(makers(outcome));
        locatorSeen = locator.get();
        return locator;
    }

    std::string loggedSoFar() const {
        const std::string text = ScratchFolder::read(dataFolder / "log.txt");
        std::string messages;
        for (const char* message : {"Initializing graphics...", "Initializing audio..."}) {
            if (text.find(message) != std::string::npos) {
                messages += message;
            }
        }
        return messages;
    }

    ScratchFolder dataFolder;
    corvane::test::AppLogSession appLog{dataFolder.path()};
    Journal journal;
    Core::ICoreAccess* locatorSeen = nullptr;
    std::shared_ptr<FakeLightApi> lightApi;
    std::shared_ptr<RecordingHandler> handler = std::make_shared<RecordingHandler>();
    std::shared_ptr<Core::Config::ICoreConfigProvider> configuration =
        AsService<Core::Config::ICoreConfigProvider>(std::make_shared<int>(0));
};

TEST_F(CoreAccessTest, EveryServiceIsEmptyBeforePreInit) {
    const auto locator = makeLocator({});
    EXPECT_TRUE(locator->GetCoreHandler().expired());
    EXPECT_FALSE(locator->GetProcessExplorer());
    EXPECT_FALSE(locator->GetScreenCapturer());
    EXPECT_FALSE(locator->GetGraphicsDriver());
    EXPECT_FALSE(locator->GetAudioCapturer());
    EXPECT_FALSE(locator->GetConfiguration());
    EXPECT_FALSE(locator->GetQirAPI());
    EXPECT_FALSE(locator->GetExecutor());
    EXPECT_FALSE(locator->GetAudioService());
    EXPECT_TRUE(journal.empty());
}

TEST_F(CoreAccessTest, StepsOnAnObjectNotOwnedBySharedPointerFailWithBadWeakPointer) {
    Core::CoreAccess unowned(makers({}));
    EXPECT_THROW(unowned.PreInit(handler, configuration), std::bad_weak_ptr);
    EXPECT_FALSE(unowned.GetExecutor()) << "nothing else happens";
    EXPECT_THROW(unowned.Init(nullptr), std::bad_weak_ptr);
    EXPECT_TRUE(journal.empty());
}

TEST_F(CoreAccessTest, PreInitMakesExecutorBeforeGraphicsAndAudio) {
    const auto locator = makeLocator({});
    locator->PreInit(handler, configuration);
    EXPECT_EQ(journal, (Journal{"graphics driver, log: Initializing graphics...",
                                "audio service, executor ready"}));
    EXPECT_EQ(loggedSoFar(), "Initializing graphics...Initializing audio...");
    EXPECT_EQ(locator->GetCoreHandler().lock(), handler);
    EXPECT_EQ(locator->GetConfiguration(), configuration);
    EXPECT_TRUE(locator->GetExecutor());
    EXPECT_TRUE(locator->GetGraphicsDriver());
    EXPECT_TRUE(locator->GetAudioService());
    EXPECT_EQ(Core::CoreAccess::GetAudioServiceStartupCode(), 0);

    EXPECT_TRUE(locator->Init(nullptr));
    EXPECT_TRUE(locator->GetAudioCapturer());
    EXPECT_TRUE(handler->audioErrors.empty());
}

struct AudioFailureCase {
    const char* what;
    Outcome outcome;
    int reportedCode;
};

TEST_F(CoreAccessTest, InitReportsAudioFailuresAndStillMakesTheOtherServices) {
    const std::vector<AudioFailureCase> cases = {
        {"loopback driver of a wrong version", {1, 0}, 3},
        {"no audio service for another reason", {2, 0}, 1},
        {"audio capturer could not start", {0, 5}, 5},
    };
    for (const AudioFailureCase& test : cases) {
        handler->audioErrors.clear();
        const auto locator = makeLocator(test.outcome);
        locator->PreInit(handler, configuration);
        EXPECT_FALSE(locator->Init(nullptr)) << test.what;
        EXPECT_EQ(handler->audioErrors, std::vector<int>{test.reportedCode}) << test.what;
        EXPECT_FALSE(locator->GetAudioCapturer()) << test.what;
        EXPECT_TRUE(locator->GetQirAPI()) << test.what;
        EXPECT_TRUE(locator->GetProcessExplorer()) << test.what;
        EXPECT_TRUE(locator->GetScreenCapturer()) << test.what;
    }
}

TEST_F(CoreAccessTest, AHandlerThatIsGoneIsNotCalled) {
    const auto locator = makeLocator({2, 0});
    locator->PreInit(handler, configuration);
    std::weak_ptr<RecordingHandler> watch = handler;
    handler.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(locator->Init(nullptr));
}

TEST_F(CoreAccessTest, UpdateDeliversAllQueuedFeedbackBeforeTheExecutorPass) {
    const auto locator = makeLocator({});
    locator->PreInit(handler, configuration);
    locator->Init(nullptr);
    journal.clear();
    lightApi->queuedFeedback = 3;
    locator->GetExecutor()->QueueTask([this] { journal.push_back("executor pass"); });

    locator->Update();
    EXPECT_EQ(journal, (Journal{"feedback", "feedback", "feedback", "executor pass"}));
    journal.clear();
    locator->Update();
    EXPECT_TRUE(journal.empty());
}

TEST_F(CoreAccessTest, UnInitShutsDownLightApiAndAudioServiceButKeepsThem) {
    {
        const auto locator = makeLocator({});
        locator->PreInit(handler, configuration);
        locator->Init(nullptr);
        journal.clear();
        locator->UnInit();
        EXPECT_EQ(journal, (Journal{"release light API", "stop audio service"}));
        EXPECT_TRUE(locator->GetQirAPI());
        EXPECT_TRUE(locator->GetAudioService());
    }
    journal.clear();
    const auto withoutAudio = makeLocator({2, 0});
    withoutAudio->PreInit(handler, configuration);
    withoutAudio->Init(nullptr);
    journal.clear();
    withoutAudio->UnInit();
    EXPECT_EQ(journal, (Journal{"release light API"}));
}

TEST_F(CoreAccessTest, DestructionReleasesServicesInReverseFieldOrder) {
    auto locator = makeLocator({});
    locator->PreInit(handler, configuration);
    locator->Init(nullptr);
    lightApi.reset();
    journal.clear();
    locator.reset();
    EXPECT_EQ(journal, (Journal{"destroyed audio service", "destroyed light API", "destroyed audio capturer",
                                "destroyed graphics driver", "destroyed screen capturer",
                                "destroyed process explorer"}));
}

}  // namespace
