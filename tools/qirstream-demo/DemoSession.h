#pragma once

#include "DemoOptions.h"
#include "DemoShow.h"
#include "FeedbackLog.h"

#include "qirstream/facade/QirStream.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace qirstream_demo {

// One run of the demo on the streaming facade: connect (push-link for a new bridge), select the
// area, activate, stream the effect for the given time, deactivate and shut down.
class DemoSession {
public:
    static constexpr int ExitOk = 0;
    static constexpr int ExitFailed = 1;
    static constexpr int ExitBadArguments = 2;

    DemoSession(DemoOptions options, std::FILE* out);

    int Run();

private:
    struct Summary {
        std::uint32_t frames = 0;
        double streamedSeconds = 0.0;
        double activationMs = 0.0;
        double cpuMs = 0.0;
    };

    int Fail(int code, const std::string& reason);
    int Start();
    std::shared_ptr<qirstream::Config> MakeConfig() const;
    bool Connect();
    // Runs one request and waits for the end of its procedure.
    bool RunProcedure(qirstream::FeedbackMessage::RequestType type, const std::function<void()>& request,
                      std::chrono::milliseconds timeout);
    int SelectArea();
    bool Activate();
    void StreamFor(int seconds);
    void Stop();
    void PrintSummary() const;

    DemoOptions mOptions;
    std::FILE* out_;
    FeedbackLog log_;
    DemoShow show_;
    std::unique_ptr<qirstream::QirStream> mStream;
    Summary summary_;
};

}  // namespace qirstream_demo
