#include "DemoSession.h"

#include "ProcessCpuClock.h"

#include "qirstream/facade/Config.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/Group.h"
#include "support/http/CertificateText.h"
#include "support/http/TrustTable.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace qirstream_demo {

using namespace qirstream;
using namespace std::chrono_literals;

namespace {

constexpr double FramePeriodMs = 20.0;
constexpr auto ProcedureTimeout = std::chrono::milliseconds(30s);
constexpr auto ActivationTimeout = std::chrono::milliseconds(20s);

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof(name) - 1) != 0 || name[0] == '\0') {
        return "linux";
    }
    return name;
}

// Every certificate block of a PEM file.
std::vector<std::string> ReadCertificates(const std::string& path) {
    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    return support::pem_certificate_blocks(content.str());
}

FeedbackLog::Predicate Finished(FeedbackMessage::RequestType type) {
    return [type](const FeedbackLog::Entry& entry) {
        return entry.requestType == type && entry.id == FeedbackMessage::ID_USERPROCEDURE_FINISHED;
    };
}

bool IsActivationResult(const FeedbackLog::Entry& entry) {
    return entry.id == FeedbackMessage::ID_FINISH_ACTIVATING_ACTIVE ||
           entry.id == FeedbackMessage::ID_FINISH_ACTIVATING_FAILED ||
           (entry.requestType == FeedbackMessage::REQUEST_TYPE_ACTIVATE &&
            entry.id == FeedbackMessage::ID_USERPROCEDURE_FINISHED);
}

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

DemoSession::DemoSession(DemoOptions options, std::FILE* out)
    : mOptions(std::move(options)), out_(out), log_(out), show_(mOptions.effect) {}

int DemoSession::Fail(int code, const std::string& reason) {
    std::fprintf(stderr, "qirstream-demo: %s\n", reason.c_str());
    if (mStream) {
        mStream->ShutDown(false);
    }
    return code;
}

int DemoSession::Run() {
    if (const int status = Start(); status != ExitOk) {
        return status;
    }
    if (!Connect()) {
        return Fail(ExitFailed, "could not connect to the bridge at " + mOptions.address);
    }
    if (const int status = SelectArea(); status != ExitOk) {
        return status;
    }
    show_.Install(*mStream);
    if (!Activate()) {
        return Fail(ExitFailed, "the entertainment area could not be activated");
    }
    StreamFor(mOptions.seconds);
    Stop();
    PrintSummary();
    return ExitOk;
}

int DemoSession::Start() {
    if (!mOptions.rootFile.empty()) {
        const auto roots = ReadCertificates(mOptions.rootFile);
        if (roots.empty()) {
            return Fail(ExitBadArguments, "no certificate in " + mOptions.rootFile);
        }
        support::set_additional_bridge_ca_certificates(roots);
    }
    mStream = std::make_unique<QirStream>(MakeConfig());
    mStream->RegisterFeedbackCallback([this](const FeedbackMessage& message) { log_.OnMessage(message); });
    std::string error;
    if (mOptions.effect == DemoOptions::EffectKind::Script && !show_.LoadScript(mOptions.scriptFile, error)) {
        return Fail(ExitBadArguments, error);
    }
    return ExitOk;
}

std::shared_ptr<Config> DemoSession::MakeConfig() const {
    auto config = std::make_shared<Config>("Corvane demo", HostName(), "", "en", "US");
    const auto& app = config->GetAppSettings();
    app->SetBridgeFileName(mOptions.dataFolder + "/bridge.json");
    // The demo starts streaming itself, once the area is chosen.
    app->SetAutoStartAtConnection(false);
    config->GetStreamSettings()->SetStreamingPort(mOptions.streamPort);
    return config;
}

bool DemoSession::RunProcedure(FeedbackMessage::RequestType type, const std::function<void()>& request,
                               std::chrono::milliseconds timeout) {
    const std::size_t mark = log_.Mark();
    request();
    if (log_.WaitFor(mark, Finished(type), timeout)) {
        return true;
    }
    std::fprintf(stderr, "qirstream-demo: %s did not finish in time; aborting it\n",
                 FeedbackMessage::RequestTypeName(type).c_str());
    mStream->AbortAsync();
    log_.WaitFor(mark, Finished(type), 5s);
    return false;
}

// A bridge paired in an earlier run is in the bridge file: connecting to it uses the stored key.
// Any other address is a new bridge and goes through push-link.
bool DemoSession::Connect() {
    RunProcedure(
        FeedbackMessage::REQUEST_TYPE_LOAD_BRIDGE, [this] { mStream->LoadBridgeAsync(); }, ProcedureTimeout);
    const auto stored = mStream->GetActiveBridge();
    const bool known = stored && stored->IsAuthorized() && stored->HasAddress(mOptions.address);
    const auto timeout = ProcedureTimeout + std::chrono::seconds(mOptions.linkTimeoutSeconds);
    if (known) {
        RunProcedure(
            FeedbackMessage::REQUEST_TYPE_CONNECT, [this] { mStream->ConnectToBridgeAsync(); }, timeout);
    } else {
        const std::string address = mOptions.address;
        RunProcedure(
            FeedbackMessage::REQUEST_TYPE_CONNECT_IP, [this, address] { mStream->ConnectToBridgeWithIpAsync(address); },
            timeout);
    }
    const auto bridge = mStream->GetActiveBridge();
    return bridge && bridge->IsAuthorized();
}

int DemoSession::SelectArea() {
    const auto groups = mStream->GetGroups();
    std::shared_ptr<Group> chosen;
    std::string names;
    for (const auto& group : groups ? *groups : GroupList{}) {
        names += (names.empty() ? "" : ", ") + group->GetName();
        if (!chosen && (mOptions.area.empty() || group->GetName() == mOptions.area)) {
            chosen = group;
        }
    }
    if (!chosen) {
        return mOptions.area.empty() ? Fail(ExitFailed, "the bridge has no entertainment area")
                                     : Fail(ExitBadArguments, "no entertainment area named '" + mOptions.area +
                                                                  "' (areas: " + names + ")");
    }
    std::fprintf(out_, "area: %s\n", chosen->GetName().c_str());
    const auto bridge = mStream->GetActiveBridge();
    if (!mStream->IsBridgeReady() || bridge->GetSelectedGroup() != chosen->GetId()) {
        const std::string id = chosen->GetId();
        RunProcedure(
            FeedbackMessage::REQUEST_TYPE_SELECT, [this, id] { mStream->SelectGroupByIdAsync(id); }, ProcedureTimeout);
    }
    if (!mStream->IsBridgeReady()) {
        return Fail(ExitFailed, "the area '" + chosen->GetName() + "' is not ready to stream");
    }
    return ExitOk;
}

bool DemoSession::Activate() {
    const std::size_t mark = log_.Mark();
    const auto start = std::chrono::steady_clock::now();
    mStream->ActivateAsync();
    const bool answered = log_.WaitFor(mark, IsActivationResult, ActivationTimeout);
    summary_.activationMs = MsSince(start);
    return answered && mStream->IsBridgeStreaming();
}

void DemoSession::StreamFor(int seconds) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessCpuClock::NowMs();
    const std::uint32_t framesStart = mStream->GetStreamFrameCount();
    const auto end = start + std::chrono::seconds(seconds);
    // Sleeps until the show has work or the time is up: the demo's own thread adds nothing to
    // the cost of streaming.
    for (auto now = start; now < end; now = std::chrono::steady_clock::now()) {
        show_.Tick(*mStream);
        std::this_thread::sleep_until(std::min(end, show_.NextTick()));
    }
    summary_.frames = mStream->GetStreamFrameCount() - framesStart;
    summary_.cpuMs = ProcessCpuClock::NowMs() - cpuStart;
    summary_.streamedSeconds = MsSince(start) / 1000.0;
}

void DemoSession::Stop() {
    RunProcedure(
        FeedbackMessage::REQUEST_TYPE_DEACTIVATE, [this] { mStream->DeactivateAsync(); }, ProcedureTimeout);
    mStream->ShutDown(false);
}

void DemoSession::PrintSummary() const {
    const double seconds = summary_.streamedSeconds > 0.0 ? summary_.streamedSeconds : 1.0;
    const double cpuMsPerSecond = summary_.cpuMs / seconds;
    const double cpuMsPerFrame = summary_.frames > 0 ? summary_.cpuMs / summary_.frames : 0.0;
    std::fprintf(out_, "summary:\n");
    std::fprintf(out_, "  frames sent: %u in %.1f s\n", summary_.frames, summary_.streamedSeconds);
    std::fprintf(out_, "  frame rate: %.1f frames/s\n", summary_.frames / seconds);
    std::fprintf(out_, "  handshake (area activation and DTLS session): %.0f ms\n", summary_.activationMs);
    std::fprintf(out_, "  cpu: %.2f ms per second of streaming (%.2f %% of one core)\n", cpuMsPerSecond,
                 cpuMsPerSecond / 10.0);
    std::fprintf(out_, "  cpu per frame: %.3f ms (%.2f %% of the %.0f ms frame period)\n", cpuMsPerFrame,
                 cpuMsPerFrame / FramePeriodMs * 100.0, FramePeriodMs);
    std::fflush(out_);
}

}  // namespace qirstream_demo
