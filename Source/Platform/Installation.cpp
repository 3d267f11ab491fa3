#include "Source/Platform/Installation.h"

#include "Source/Platform/Folders.h"
#include "Source/Platform/Log.h"
#include "Source/Platform/TextConversions.h"
#include "Source/Platform/UpdateArchive.h"

#include "support/threads/Thread.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace Util {
namespace {

constexpr const char* restartOutputName = "pelum.log";
constexpr std::size_t processNameLength = 15;

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::wstring GetAppVersion() {
    return MakeAppVersionText(CORVANE_APP_VERSION);
}

std::wstring MakeAppVersionText(const std::string& versionText) {
    // Each run of lower-case letters ("b", "beta") becomes one dot.
    std::string text;
    text.reserve(versionText.size());
    bool inLowerCaseRun = false;
    for (const char character : versionText) {
        const bool lowerCase = character >= 'a' && character <= 'z';
        if (!lowerCase) {
            text += character;
        } else if (!inLowerCaseRun) {
            text += '.';
        }
        inLowerCaseRun = lowerCase;
    }
    return ToWide(text);
}

void SetThreadName(void* /*threadHandle*/, const char* name) {
    support::Thread::set_current_thread_name(name == nullptr ? "" : name);
}

bool CanUpdateInstallation(const std::string& installFolder, std::string& refusal) {
    if (access(installFolder.c_str(), W_OK) == 0) {
        return true;
    }
    refusal = "Unable to install the update: " + installFolder + " is not writable by this user (" +
              std::strerror(errno) + "); update Corvane with the system's package manager\n";
    return false;
}

void InstallUpdate(const std::string& downloadedPath, const std::string& appName) {
    std::string refusal;
    if (!CanUpdateInstallation(GetExecutableFolder(), refusal)) {
        Log("%s", refusal.c_str());
        return;
    }
    if (!EndsWith(downloadedPath, ".zip")) {
        QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{QString::fromStdString(downloadedPath)});
        return;
    }
    const std::string temporaryFolder = GetTempFolder();
    std::string folder;
    std::string error;
    if (temporaryFolder.empty() ||
        !UpdateArchive::Unpack(downloadedPath, temporaryFolder.substr(0, temporaryFolder.size() - 1), folder, error)) {
        Log("Unable to unzip file %s: %s\n", downloadedPath.c_str(),
            temporaryFolder.empty() ? "no private temporary folder" : error.c_str());
        return;
    }
    const std::string executable = folder + "/" + appName + "/" + appName;
    struct stat status {};
    if (lstat(executable.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        chmod(executable.c_str(), (status.st_mode & 0777) | S_IXUSR) != 0) {
        Log("Unable to chmod file %s, ret code: %d\n", executable.c_str(), errno);
        return;
    }
    if (!QProcess::startDetached(QString::fromStdString(executable), {},
                                 QString::fromStdString(folder + "/" + appName))) {
        Log("Unable to start the update %s\n", executable.c_str());
    }
}

std::vector<std::string> GetProcessArguments() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    std::string argument;
    while (std::getline(file, argument, '\0')) {
        arguments.push_back(argument);
    }
    return arguments;
}

void RestartApp(const std::string& executablePath, const std::vector<std::string>& arguments) {
    const std::string folder = GetTempFolder();
    if (folder.empty()) {
        return;
    }
    // The script is fixed text: the program and its arguments arrive as positional parameters.
    // pgrep matches the name the kernel keeps: the executable's file name, cut to 15 bytes.
    static const QString relaunch = QStringLiteral(
                                        "name=$(basename -- \"$1\" | head -c %1)\n"
                                        "while pgrep -u \"$(id -u)\" -x -- \"$name\" >/dev/null; do sleep 1; done\n"
                                        "exec \"$@\"\n")
                                        .arg(processNameLength);
    QStringList parameters{QStringLiteral("-c"), relaunch, QStringLiteral("corvane-restart"),
                           QString::fromStdString(executablePath)};
    for (const std::string& argument : arguments) {
        parameters.push_back(QString::fromStdString(argument));
    }
    QProcess process;
    process.setProgram(QStringLiteral("/bin/bash"));
    process.setArguments(parameters);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QString::fromStdString(folder + restartOutputName));
    process.setStandardErrorFile(QString::fromStdString(folder + restartOutputName), QIODevice::Append);
    if (!process.startDetached()) {
        Log("Unable to start the relaunch of %s\n", executablePath.c_str());
    }
}

bool AppHasElevatedPrivileges() {
    return false;
}

}  // namespace Util
