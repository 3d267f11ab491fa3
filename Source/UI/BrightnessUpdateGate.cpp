#include "Source/UI/BrightnessUpdateGate.h"

namespace Corvane {

BrightnessUpdateGate::BrightnessUpdateGate(std::unique_ptr<IUpdateTimer> timer, std::function<void()> send)
    : mTimer(std::move(timer)), mSend(std::move(send)) {
    mTimer->SetTimeout([this] { Flush(); });
}

void BrightnessUpdateGate::OnStep() {
    if (!mTimer->IsActive()) {
        mTimer->Start(kInterval, false);
    }
}

void BrightnessUpdateGate::OnChanged() {
    mPending = true;
    if (!mTimer->IsActive()) {
        Flush();
    }
}

void BrightnessUpdateGate::OnSliderPressed(bool pressed) {
    if (pressed) {
        mTimer->Start(kInterval, true);
        return;
    }
    mTimer->Stop();
    mPending = true;
    Flush();
}

void BrightnessUpdateGate::Flush() {
    if (!mPending) {
        return;
    }
    mPending = false;
    mSend();
}

}  // namespace Corvane
