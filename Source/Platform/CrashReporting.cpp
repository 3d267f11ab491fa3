#include "Source/Platform/CrashReporting.h"

#include "Source/Platform/CrashReportDatabase.h"
#include "Source/Platform/CrashSignalHandler.h"
#include "Source/Platform/Folders.h"
#include "Source/Platform/Log.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace Util {
namespace {

// Reports of earlier crashes that wait for the terms or for an upload: the newest few.
constexpr std::size_t kMaxPendingReports = 3;

struct CrashReporterState {
    std::mutex mutex;
    std::unique_ptr<CrashReportDatabase> database;
};

CrashReporterState& State() {
    static CrashReporterState state;
    return state;
}

// Read by the signal handler: plain atomics, no lock.
std::atomic<CrashCallback> gCrashCallback{nullptr};
std::atomic<SignalCallback> gSignalCallback{nullptr};
std::atomic<CrashSignatureHash> gHash{nullptr};

void ForwardToCrashCallback(char** symbolLines, int count, uint64_t signatureHash, int signalNumber) {
    if (const CrashCallback callback = gCrashCallback.load()) {
        callback(symbolLines, count, signatureHash, signalNumber, nullptr, CrashSignalHandler::ReasonInHandler(), "");
    }
}

// Opens the report folder and makes the readable reports of earlier runs' raw ones (their
// crashes reached the callback when they happened). False when the folder cannot be made.
bool OpenDatabase(CrashReporterState& state) {
    auto database = std::make_unique<CrashReportDatabase>();
    if (!database->Open(GetAppDataFolder() + "/crashes")) {
        state.database.reset();
        Log("Unable to create crash database. Crash upload won't be available.\n");
        return false;
    }
    state.database = std::move(database);
    CrashReportDatabase::SignatureHash hashFunction;
    if (const CrashSignatureHash hash = gHash.load()) {
        hashFunction = [hash](const std::string& text) { return hash(text.data(), text.size()); };
    }
    state.database->RecoverNewCrashes(hashFunction);
    state.database->KeepNewest(kMaxPendingReports);
    return true;
}

void CallSignalCallback(char** symbolLines, int count, uint64_t signatureHash, int signalNumber) {
    if (const SignalCallback callback = gSignalCallback.load()) {
        callback(symbolLines, count, signatureHash, signalNumber);
    }
}

}  // namespace

void SetCrashSignatureHash(CrashSignatureHash hash) {
    gHash.store(hash);
}

void StartCrashReporter(CrashCallback callback) {
    gCrashCallback.store(callback);
    {
        CrashReporterState& state = State();
        std::lock_guard lock(state.mutex);
        if (!OpenDatabase(state)) {
            return;
        }
    }
    InstallSignalHandler(ForwardToCrashCallback);
}

void SetCrashReason(const char* reason) {
    CrashSignalHandler::SetReason(reason);
}

void GenerateAppDiagnostic(const std::wstring& /*programName*/, const std::wstring& /*version*/) {}

std::string GetPendingCrashReport() {
    std::lock_guard lock(State().mutex);
    if (!State().database) {
        return {};
    }
    std::vector<CrashReportDatabase::Report> reports;
    const auto status = State().database->GetPendingReports(reports);
    if (status != CrashReportDatabase::kOk) {
        Log("Unable to retrieve pending crash report from database, error is %d\n", static_cast<int>(status));
        return {};
    }
    if (reports.empty()) {
        return {};
    }
    const auto newest = std::max_element(reports.begin(), reports.end(),
                                         [](const auto& a, const auto& b) { return a.creationTime < b.creationTime; });
    return newest->filePath;
}

void DeletePendingCrashReports() {
    std::lock_guard lock(State().mutex);
    if (!State().database) {
        return;
    }
    std::vector<CrashReportDatabase::Report> reports;
    State().database->GetPendingReports(reports);
    for (const auto& report : reports) {
        const auto status = State().database->DeleteReport(report.uuid);
        if (status != CrashReportDatabase::kOk) {
            Log("Unable to delete crash report %s from database, error is %d\n", report.filePath.c_str(),
                static_cast<int>(status));
        }
    }
}

void InstallSignalHandler(SignalCallback callback) {
    {
        std::lock_guard lock(State().mutex);
        gSignalCallback.store(callback);
        CrashSignalHandler::Arm(State().database ? State().database->RawReportFolder() : std::string());
        CrashSignalHandler::SetHook(&CallSignalCallback, gHash.load());
    }
    CrashSignalHandler::Install();
}

}  // namespace Util
