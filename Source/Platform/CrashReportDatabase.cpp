#include "Source/Platform/CrashReportDatabase.h"

#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Util {
namespace fs = std::filesystem;

namespace {

constexpr const char* kReportExtension = ".crash";

bool ReadWholeFile(const fs::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return true;
}

// Written readable by the user alone: a report holds paths and memory layout of the user's computer.
bool WritePrivateFile(const fs::path& path, const std::string& text) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return false;
    }
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count <= 0) {
            ::close(descriptor);
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return ::close(descriptor) == 0;
}

fs::file_time_type ToFileTime(std::time_t time) {
    const auto system = std::chrono::system_clock::from_time_t(time);
    return fs::file_time_type::clock::from_sys(system);
}

std::time_t FromFileTime(fs::file_time_type time) {
    return std::chrono::system_clock::to_time_t(fs::file_time_type::clock::to_sys(time));
}

}  // namespace

bool CrashReportDatabase::Open(const std::string& root) {
    std::error_code error;
    const fs::path newFolder = fs::path(root) / "new";
    const fs::path pendingFolder = fs::path(root) / "pending";
    fs::create_directories(newFolder, error);
    fs::create_directories(pendingFolder, error);
    if (!fs::is_directory(newFolder) || !fs::is_directory(pendingFolder)) {
        return false;
    }
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::replace, error);
    mNewFolder = newFolder.string();
    mPendingFolder = pendingFolder.string();
    return true;
}

std::vector<CrashReportDatabase::RecoveredCrash> CrashReportDatabase::RecoverNewCrashes(const SignatureHash& hash) {
    std::vector<RecoveredCrash> crashes;
    std::error_code error;
    std::vector<fs::path> rawFiles;
    for (const auto& entry : fs::directory_iterator(mNewFolder, error)) {
        if (entry.path().extension() == ".raw") {
            rawFiles.push_back(entry.path());
        }
    }
    std::sort(rawFiles.begin(), rawFiles.end());
    for (const fs::path& rawFile : rawFiles) {
        std::string text;
        std::optional<CrashReport> report;
        if (ReadWholeFile(rawFile, text)) {
            report = CrashReport::ParseRaw(text);
        }
        if (report) {
            RecoveredCrash crash;
            crash.symbolLines = report->SymbolLines();
            crash.signatureHash = hash ? hash(CrashReport::SignatureText(crash.symbolLines)) : 0;
            const std::string uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
            const fs::path reportPath = fs::path(mPendingFolder) / (uuid + kReportExtension);
            if (!WritePrivateFile(reportPath, report->ToText(crash.signatureHash))) {
                fs::remove(reportPath, error);
                continue;  // keep the raw report for the next start
            }
            fs::last_write_time(reportPath, ToFileTime(report->time), error);
            crash.filePath = reportPath.string();
            crash.report = std::move(*report);
            crashes.push_back(std::move(crash));
        }
        fs::remove(rawFile, error);
    }
    return crashes;
}

CrashReportDatabase::Status CrashReportDatabase::GetPendingReports(std::vector<Report>& reports) const {
    reports.clear();
    std::error_code error;
    fs::directory_iterator it(mPendingFolder, error);
    if (error) {
        return kFileSystemError;
    }
    for (const auto& entry : it) {
        if (entry.path().extension() != kReportExtension || !entry.is_regular_file(error)) {
            continue;
        }
        Report report;
        report.uuid = entry.path().stem().string();
        report.filePath = entry.path().string();
        report.creationTime = FromFileTime(entry.last_write_time(error));
        reports.push_back(std::move(report));
    }
    return kOk;
}

void CrashReportDatabase::KeepNewest(std::size_t count) {
    std::vector<Report> reports;
    if (GetPendingReports(reports) != kOk) {
        return;
    }
    std::sort(reports.begin(), reports.end(),
              [](const Report& a, const Report& b) { return a.creationTime > b.creationTime; });
    std::error_code error;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        if (i < count) {
            fs::permissions(reports[i].filePath, fs::perms::owner_read | fs::perms::owner_write,
                            fs::perm_options::replace, error);
        } else {
            DeleteReport(reports[i].uuid);
        }
    }
}

CrashReportDatabase::Status CrashReportDatabase::DeleteReport(const std::string& uuid) {
    if (uuid.empty() || uuid.find('/') != std::string::npos) {
        return kNotFound;
    }
    std::error_code error;
    const fs::path path = fs::path(mPendingFolder) / (uuid + kReportExtension);
    if (!fs::remove(path, error)) {
        return error ? kFileSystemError : kNotFound;
    }
    return kOk;
}

}  // namespace Util
