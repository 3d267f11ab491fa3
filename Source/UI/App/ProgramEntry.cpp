#include "Source/UI/App/ProgramEntry.h"

#include "Source/Analytics/CrashMarker.h"
#include "Source/AudioCapture/WatchDogClient.h"
#include "Source/Config/ConfigHash.h"
#include "Source/Config/Configuration.h"
#include "Source/Config/DefaultConfiguration.h"
#include "Source/Config/SecureConfiguration.h"
#include "Source/Platform/ApplicationId.h"
#include "Source/Platform/CrashReporting.h"
#include "Source/Platform/DisplayProbe.h"
#include "Source/Platform/Installation.h"
#include "Source/Platform/Log.h"
#include "Source/Platform/MachineInfo.h"
#include "Source/Platform/QuitSignalHandler.h"
#include "Source/Platform/ServiceFactories.h"
#include "Source/Platform/SingleInstance.h"
#include "Source/UI/App/Application.h"
#include "Source/UI/App/NativeEventFilter.h"
#include "Source/UI/App/TarvoApp.h"
#include "Source/UI/SharedTexts.h"
#include "Source/UI/TranslationLoader.h"
#include "support/log/Log.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

namespace Corvane {

namespace {

constexpr const char* organisationDomain = "corvane.local";

uint64_t SignatureHash(const char* data, size_t length) {
    return Config::ConfigHash(data, length);
}

[[noreturn]] void AbortWithReason(const std::string& reason, const char* format, const char* what) {
    Util::Log(format, what);
    Util::SetCrashReason(reason.c_str());
    std::abort();
}

}  // namespace

int CrashCallback(char** symbolLines, int count, uint64_t signatureHash, int signalNumber, void*,
                  const char* crashReason, const char* extra) {
    Analytics::CallCrashHook(symbolLines, static_cast<size_t>(count), signatureHash, signalNumber, 0,
                             crashReason != nullptr ? crashReason : "", extra != nullptr ? extra : "");
    return 0;
}

void StartCrashReporting() {
    Util::SetCrashSignatureHash(&SignatureHash);
    Util::StartCrashReporter(&CrashCallback);
}

ProgramSwitches ParseProgramSwitches(const std::vector<std::string>& arguments) {
    ProgramSwitches switches;
    for (size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "-silent") {
            switches.silent = true;
        } else if (arguments[i] == "-swr") {
            switches.softwareRendering = true;
        } else if (arguments[i] == "-test") {
            switches.testMode = true;
        }
    }
    return switches;
}

std::vector<std::pair<std::string, std::string>> RenderingEnvironment(const ProgramSwitches& switches,
                                                                      int processorCount) {
    std::vector<std::pair<std::string, std::string>> variables;
    if (switches.softwareRendering) {
        variables.emplace_back("QSG_RHI_PREFER_SOFTWARE_RENDERER", "1");
#ifdef __linux__
        // With OpenGL there is no software adapter to prefer, so the variable above alone changes
        // nothing here: software rendering means Qt Quick's software scene graph.
        variables.emplace_back("QT_QUICK_BACKEND", "software");
#endif
    }
    if (processorCount <= 4) {
        variables.emplace_back("QSG_RENDER_LOOP", "basic");
    }
    variables.emplace_back("QML_DISABLE_DISK_CACHE", "1");
    return variables;
}

bool CheckAccessibilityTrust(bool) {
    return true;
}

int RunProgram(int argc, char** argv) {
    // A quit signal in the first moments of a start (before the event loop that serves it) would
    // otherwise end the process by the signal: it is kept and served as a quit once the loop runs.
    Util::QuitSignalHandler::Catch();
    // Without a display Qt would abort the process, and the abort would be reported as a crash.
    if (!Util::CanReachDisplay()) {
        std::fputs(
            "Corvane: no display could be opened. Start Corvane in a desktop session, or set DISPLAY "
            "to a running X server.\n",
            stderr);
        return kExitNoDisplay;
    }
    // The SDK's own console and file loggers print what they are given as it is; in the program
    // its statements reach the application log only through the light API's redacting sink.
    support::log::Log::instance.configure_console(0, 0);
    support::log::Log::instance.configure_file(0, 0);
    if (!CheckAccessibilityTrust(true)) {
        return 1;
    }
    Analytics::InstallCrashHandler();

    std::shared_ptr<Config::Configuration> configuration = Config::CreateDefaultConfiguration();
    // Whether to log is a setting of the file being read: what reading it reports waits for the answer.
    Util::KeepLogUntilEnabled();
    configuration->Load();
    Util::EnableLogging(configuration->GetCoreConfig().GetLoggingEnabled());
    Util::Log("Corvane version: %ls\n", Util::GetAppVersion().c_str());
    if (!Util::IsLoggingEnabled()) {
        // The kept report is dropped with the log off: why a file was moved aside still reaches the user.
        configuration->LogKeptAside();
    }
    std::shared_ptr<Config::SecureConfiguration> secureConfiguration = Config::CreateSecureConfiguration();
    secureConfiguration->Load();

    TranslationLoader translations;
    translations.Load(GetLanguageCode(configuration->GetAppConfig().GetLanguage()));

    StartCrashReporting();

    std::vector<std::string> arguments(argv, argv + argc);
    const ProgramSwitches switches = ParseProgramSwitches(arguments);

    int exitCode = 0;
    std::unique_ptr<Application> application;
    try {
        for (const auto& [name, value] : RenderingEnvironment(switches, Util::GetProcessorCount())) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        int qtArgumentCount = 1;
        application = std::make_unique<Application>(qtArgumentCount, argv);
        translations.Install();
        QCoreApplication::setOrganizationName("Kestrom");
        QCoreApplication::setOrganizationDomain(organisationDomain);
        QCoreApplication::setApplicationName("corvane");
        // Before any window: Wayland desktops read the app_id from it when a window is mapped.
        QGuiApplication::setDesktopFileName(QString::fromLatin1(Util::kApplicationId));

        if (!Util::PlatformCanStart(QCoreApplication::translate("Corvane::TarvoApp", "L-Corvane").toStdWString())) {
            Util::Log("App is already running, exiting...\n");
            UI::CreateNativeEventFilter({})->NotifyRunningInstance();
            return -1;
        }
        AudioCapture::WatchDogClient::GiveBackLeftOutput();
        QGuiApplication::setQuitOnLastWindowClosed(false);
        // SIGINT, SIGTERM and SIGHUP end the program the ordinary way, through the shut-down; one
        // that came before now is served as soon as the event loop runs.
        Util::QuitSignalHandler::Install([] { QCoreApplication::quit(); });

        auto app = std::make_shared<TarvoApp>(ProgramEnvironment(switches.testMode));
        const auto endSession = [&app] {
            // A start made from here on waits for this process to end instead of asking it to come forward.
            Util::RefuseActivation();
            if (app) {
                app->Shutdown();
                app.reset();
            }
            Util::PlatformOnExit();
        };
        QObject::connect(application.get(), &QCoreApplication::aboutToQuit, application.get(), endSession,
                         Qt::DirectConnection);
        // Losing the display ends the process from inside Qt: the session ends first, as at a quit,
        // so the lights are released and no worker is left running while the process exits.
        SetDisplayLostHandler([&endSession] {
            Util::Log("The display went away: the program ends as at a quit\n");
            endSession();
        });
        if (app->PreInit(configuration, secureConfiguration, switches.silent, switches.testMode)) {
            exitCode = QCoreApplication::exec();
        }
        SetDisplayLostHandler({});
        app.reset();
        Util::QuitSignalHandler::Uninstall();
        application.reset();
    } catch (const std::exception& error) {
        application.reset();
        AbortWithReason(error.what(), "Unexpected exception: %s\n", error.what());
    } catch (...) {
        application.reset();
        AbortWithReason("Unknown exception", "%s", "Unknown exception!\n");
    }
    return exitCode;
}

}  // namespace Corvane
