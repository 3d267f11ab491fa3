#pragma once

#include "../sim/ChildProcess.h"
#include "PulseServer.h"

#include <chrono>
#include <string>
#include <vector>

namespace corvane::test {

// One application process with one connection to the sound server that plays several streams, opened
// one after another when the test asks, as a player that opens a new stream per track does. Each
// stream loops over its mono float32 48 kHz signal file. Runs a small Python script over libpulse.
class PulseStreamsClient {
public:
    PulseStreamsClient() = default;
    ~PulseStreamsClient();
    PulseStreamsClient(const PulseStreamsClient&) = delete;
    PulseStreamsClient& operator=(const PulseStreamsClient&) = delete;

    // Connects as application `name` (also its process binary) and opens the first stream into `sink`.
    bool Start(const PulseServer& server, const std::string& name, const std::vector<std::string>& signalFiles,
               const std::string& sink);
    // Opens the next stream and waits until it plays.
    bool OpenNext();
    void Stop();

private:
    bool WaitPlaying(int stream);

    ChildProcess process;
    std::size_t opened = 0;
    std::size_t files = 0;
};

}  // namespace corvane::test
