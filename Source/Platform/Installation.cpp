#include "Source/Platform/Installation.h"

#include "Source/Platform/Folders.h"
#include "Source/Platform/Log.h"
#include "Source/Platform/TextConversions.h"
#include "Source/Platform/UpdateArchive.h"

#include "support/helpers/StringHelpers.h"
#include "support/threads/Thread.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <regex>
#include <vector>

namespace Util {
namespace {

constexpr const char* restartScriptName = "restartApp";
constexpr const char* restartOutputName = "pelum.log";
constexpr std::size_t processNameLength = 15;

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string FileName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates the file anew: whatever is at the path goes first, then the file is made exclusively,
// without following a link, for the user alone.
bool WriteExecutableFile(const std::string& path, const std::string& content) {
    std::remove(path.c_str());
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (descriptor < 0) {
        return false;
    }
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t written = write(descriptor, data, left);
        if (written <= 0) {
            close(descriptor);
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return close(descriptor) == 0;
}

}  // namespace

std::wstring GetAppVersion() {
    return MakeAppVersionText(CORVANE_APP_VERSION);
}

std::wstring MakeAppVersionText(const std::string& versionText) {
    static const std::regex lowerCaseRun("[a-z]+");
    return ToWide(std::regex_replace(versionText, lowerCaseRun, "."));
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
    if (!QProcess::startDetached(QString::fromStdString(executable), {}, QString::fromStdString(folder + "/" + appName))) {
        Log("Unable to start the update %s\n", executable.c_str());
    }
}

std::string ShellQuote(const std::string& value) {
    std::string quoted = "'";
    for (const char character : value) {
        if (character == '\'') {
            quoted += "'\\''";
        } else {
            quoted.push_back(character);
        }
    }
    quoted.push_back('\'');
    return quoted;
}

std::string MakeRestartScript(const std::string& executablePath, const std::string& arguments,
                              const std::string& outputPath) {
    // pgrep matches the name the kernel keeps: the executable's file name, cut to 15 bytes.
    const std::string processName = ShellQuote(FileName(executablePath).substr(0, processNameLength));
    const std::string waitForExit = "running=$(pgrep -u \"$(id -u)\" -x " + processName + ")";
    std::string launch = ShellQuote(executablePath);
    for (const std::string& word : support::split(arguments, ' ')) {
        if (!word.empty()) {
            launch += " " + ShellQuote(word);
        }
    }
    const std::vector<std::string> lines = {
        "#! /bin/bash",
        "function LaunchApp",
        "{",
        waitForExit,
        "while [ \"${running}\" != \"\" ];",
        "do",
        "\t" + waitForExit,
        "\tsleep 1",
        "done",
        launch,
        "}",
        "export -f LaunchApp",
        "nohup bash -c LaunchApp &>" + ShellQuote(outputPath) + " &",
        "exit 0",
    };
    std::string script;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        script += (index == 0 ? "" : "\n") + lines[index];
    }
    return script;
}

void RestartApp(const std::string& executablePath, const std::string& arguments) {
    const std::string folder = GetTempFolder();
    if (folder.empty()) {
        return;
    }
    const std::string scriptPath = folder + restartScriptName;
    if (!WriteExecutableFile(scriptPath, MakeRestartScript(executablePath, arguments, folder + restartOutputName))) {
        return;
    }
    QProcess::startDetached(QStringLiteral("/bin/bash"), QStringList{QString::fromStdString(scriptPath)});
}

bool AppHasElevatedPrivileges() {
    return false;
}

}  // namespace Util
