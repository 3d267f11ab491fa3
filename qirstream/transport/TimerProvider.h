#pragma once

namespace qirstream {

// The DTLS retransmission timer in the shape the TLS engine's timer callbacks expect.
class TimerProvider {
public:
    virtual ~TimerProvider() = default;

    // A final delay of 0 cancels the timer.
    virtual void SetDelay(int intermediateMs, int finalMs) = 0;
    // -1 cancelled, 0 no delay passed, 1 the intermediate delay passed, 2 the final one.
    virtual int GetDelay() = 0;
};

} // namespace qirstream
