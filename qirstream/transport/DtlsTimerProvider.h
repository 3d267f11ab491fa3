#pragma once

#include "qirstream/transport/TimerProvider.h"

#include <chrono>
#include <cstdint>

namespace qirstream {

// The DTLS retransmission timer on the monotonic clock.
class DtlsTimerProvider : public TimerProvider {
public:
    DtlsTimerProvider();

    void SetDelay(int intermediateMs, int finalMs) override;
    int GetDelay() override;

private:
    void Refresh();

    int intermediateMs_ = 0;
    int finalMs_ = 0;
    std::int64_t elapsedMs_ = 0;
    std::int64_t markMs_ = 0;
    std::chrono::steady_clock::time_point created_;
};

} // namespace qirstream
