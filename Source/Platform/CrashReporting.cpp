#include "Source/Platform/CrashReporting.h"

#include "Source/Platform/CrashReportDatabase.h"
#include "Source/Platform/CrashSignalHandler.h"
#include "Source/Platform/Folders.h"
#include "Source/Platform/Log.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace Util {
namespace {

struct CrashReporterState {
    std::mutex mutex;
    CrashCallback crashCallback = nullptr;
    SignalCallback signalCallback = nullptr;
    CrashSignatureHash hash = nullptr;
    std::unique_ptr<CrashReportDatabase> database;
    // The reason of the earlier crash being delivered to the crash callback.
    std::string deliveredReason;
};

CrashReporterState& State() {
    static CrashReporterState state;
    return state;
}

void ForwardToCrashCallback(char** symbolLines, int count, uint64_t signatureHash, int signalNumber) {
    CrashReporterState& state = State();
    static const std::string kEmpty;
    if (state.crashCallback != nullptr) {
        state.crashCallback(symbolLines, count, signatureHash, signalNumber, nullptr, &state.deliveredReason, &kEmpty);
    }
}

void DeliverEarlierCrashes(CrashReportDatabase& database, CrashSignatureHash hash) {
    CrashReportDatabase::SignatureHash hashFunction;
    if (hash != nullptr) {
        hashFunction = hash;
    }
    for (auto& crash : database.RecoverNewCrashes(hashFunction)) {
        std::vector<char*> lines;
        for (std::string& line : crash.symbolLines) {
            lines.push_back(line.data());
        }
        State().deliveredReason = crash.report.reason;
        CallSignalCallback(lines.data(), static_cast<int>(lines.size()), crash.signatureHash, crash.report.signalNumber);
        State().deliveredReason.clear();
    }
}

}  // namespace

void SetCrashSignatureHash(CrashSignatureHash hash) {
    std::lock_guard lock(State().mutex);
    State().hash = hash;
}

void StartCrashReporter(CrashCallback callback) {
    CrashReporterState& state = State();
    CrashSignatureHash hash = nullptr;
    {
        std::lock_guard lock(state.mutex);
        state.crashCallback = callback;
        auto database = std::make_unique<CrashReportDatabase>();
        if (!database->Open(GetAppDataFolder() + "/crashes")) {
            state.database.reset();
            Log("Unable to create crash database. Crash upload won't be available.\n");
            return;
        }
        state.database = std::move(database);
        hash = state.hash;
    }
    InstallSignalHandler(ForwardToCrashCallback);
    DeliverEarlierCrashes(*state.database, hash);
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
    const auto newest = std::max_element(reports.begin(), reports.end(), [](const auto& a, const auto& b) {
        return a.creationTime < b.creationTime;
    });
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
        State().signalCallback = callback;
        CrashSignalHandler::Arm(State().database ? State().database->RawReportFolder() : std::string());
    }
    CrashSignalHandler::Install();
}

void CallSignalCallback(char** symbolLines, int count, uint64_t signatureHash, int signalNumber) {
    SignalCallback callback = nullptr;
    {
        std::lock_guard lock(State().mutex);
        callback = State().signalCallback;
    }
    if (callback != nullptr) {
        callback(symbolLines, count, signatureHash, signalNumber);
    }
}

}  // namespace Util
