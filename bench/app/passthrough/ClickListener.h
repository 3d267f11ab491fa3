#pragma once

#include "common/pulse/OnsetDetector.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corvane::bench {

// One low-latency client of the sound server that records several sources (sink monitors) at once,
// mono at 48 kHz in 5 ms fragments, and times click onsets in each on one clock. A click's time is its
// position in the stream's samples plus the stream's start on the steady clock; that start is the
// earliest arrival seen (arrival minus the samples received so far), so the listener's own
// scheduling, which only ever makes a fragment later, does not reach the figures.
class ClickListener {
public:
    using Clock = std::chrono::steady_clock;

    ClickListener();
    ~ClickListener();
    ClickListener(const ClickListener&) = delete;
    ClickListener& operator=(const ClickListener&) = delete;

    // Connects to the server of PULSE_SERVER and starts recording each source; false on failure.
    bool Start(const std::vector<std::string>& sources);
    // The onsets found so far in the source, in seconds since Start.
    std::vector<double> Onsets(const std::string& source);
    // Seconds since Start.
    double Now() const;

private:
    struct Recording {
        ClickListener* owner = nullptr;
        std::string source;
        pa_stream* stream = nullptr;
        test::OnsetDetector detector{kRate};
        std::vector<float> pending;
        std::uint64_t frames = 0;
        double start = 1e300;
    };
    static constexpr std::uint32_t kRate = 48000;

    static void OnRead(pa_stream* stream, std::size_t bytes, void* userdata);

    pa_threaded_mainloop* mLoop = nullptr;
    pa_context* mContext = nullptr;
    std::vector<std::unique_ptr<Recording>> mRecordings;
    std::mutex mMutex;
    Clock::time_point mEpoch = Clock::now();
};

}  // namespace corvane::bench
