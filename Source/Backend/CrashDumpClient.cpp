#include "Source/Backend/CrashDumpClient.h"

#include "Source/Platform/Files.h"
#include "Source/Platform/Folders.h"
#include "Source/Platform/Installation.h"
#include "Source/Platform/Log.h"
#include "Source/Platform/MachineInfo.h"
#include "Source/Platform/TextConversions.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace Backend {

void CrashDumpClient::Stop() {
    if (mBackend)
        mBackend->Stop();
}

std::string CrashDumpClient::CrashReportFolder() {
    return Util::GetAppDataFolder() + "/crashes";
}

bool CrashDumpClient::IsUploadableDump(const std::string& dumpPath, const std::string& crashFolder) {
    char resolvedDump[PATH_MAX];
    char resolvedFolder[PATH_MAX];
    if (::realpath(dumpPath.c_str(), resolvedDump) == nullptr ||
        ::realpath(crashFolder.c_str(), resolvedFolder) == nullptr) {
        return false;
    }
    const std::string dump(resolvedDump);
    const std::string folder = std::string(resolvedFolder) + "/";
    if (dump.compare(0, folder.size(), folder) != 0)
        return false;
    struct stat info {};
    return ::stat(resolvedDump, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
           info.st_size <= kMaxDumpSize;
}

void CrashDumpClient::UploadCrashDump(const std::string& dumpPath, const std::string& name, const std::string& folder,
                                      bool zip, std::function<void(bool)> done) {
    if (dumpPath.empty()) {
        Util::Log("No crash dump to upload\n");
        done(true);
        return;
    }
    if (!IsUploadableDump(dumpPath, CrashReportFolder())) {
        Util::Log("Crash dump refused: not a crash report of this program\n");
        done(false);
        return;
    }
    Util::Log("Uploading crash dump...\n");
    std::string fileToSend = dumpPath;
    std::string archive;
    if (zip) {
        const std::string temporary = Util::GetTempFolder();
        if (temporary.empty()) {
            done(false);
            return;
        }
        archive = temporary + Util::GetFileNameWithoutExtension(dumpPath) + ".zip";
        // A fresh archive each time: the zip helper adds to an existing one.
        std::remove(archive.c_str());
        Util::ZipFile(dumpPath, archive);
        fileToSend = archive;
    }
    const std::string version = Util::ToUtf8(Util::GetAppVersion());
    if (!mBackend || mBackend->GetBackendType() != 0) {
        if (!archive.empty())
            std::remove(archive.c_str());
        return;
    }
    const std::string key = version + "/" + Util::GetPlatformName() + "/" + folder + "/" + name;
    mBackend->UploadFile(fileToSend, {}, key, [archive, done](bool success) {
        if (!archive.empty())
            std::remove(archive.c_str());
        done(success);
    });
}

}  // namespace Backend
