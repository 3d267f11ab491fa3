#pragma once

#include "Source/UI/IUpdateTimer.h"

#include <chrono>
#include <functional>
#include <memory>

namespace Corvane {

// Rate-limits the area brightness sent to the bridge while no sync session runs: a change made
// while the timer is idle goes out at once, changes made while it runs wait for its next
// timeout, and the last value always goes out. Single-shot after a keyboard step, repeating while
// the slider is held. GUI thread.
class BrightnessUpdateGate {
public:
    static constexpr std::chrono::milliseconds kInterval{500};

    // send: pushes the current brightness; called once per pending change that goes out.
    BrightnessUpdateGate(std::unique_ptr<IUpdateTimer> timer, std::function<void()> send);

    // A keyboard step is about to change the brightness: arms the single-shot timer when idle.
    void OnStep();
    // The brightness changed and must reach the lights.
    void OnChanged();
    // The slider was pressed (repeating timer) or released (the last value goes out now).
    void OnSliderPressed(bool pressed);
    // Sends a pending change; the timer's timeout.
    void Flush();

    bool IsPending() const { return mPending; }
    bool IsTimerActive() const { return mTimer->IsActive(); }

private:
    std::unique_ptr<IUpdateTimer> mTimer;
    std::function<void()> mSend;
    bool mPending = false;
};

}  // namespace Corvane
