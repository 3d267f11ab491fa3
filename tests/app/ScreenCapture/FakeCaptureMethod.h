#pragma once

#include "common/app/TestFrames.h"

#include "Source/ScreenCapture/IScreenCaptureMethod.h"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

namespace corvane::test {

// A capture method under the test's control: answers queued (frame?, error) steps, then frames.
class FakeCaptureMethod : public ScreenCapture::IScreenCaptureMethod {
public:
    struct Step {
        bool frame = true;
        int error = 0;
    };

    FakeCaptureMethod() : bitmap(BitmapOf(SolidBuffer(64, 36, Bgra(10, 20, 30)))) {}

    std::shared_ptr<Graphics::IBitmap> Capture(int& error, Util::TRect<int>, bool downsize) override
    {
        ++captures;
        lastDownsize = downsize;
        if (onCapture) {
            onCapture();
        }
        Step step;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!steps.empty()) {
                step = steps.front();
                steps.pop_front();
            }
        }
        error = step.error;
        if (!step.frame) {
            return nullptr;
        }
        bitmap->ResetView();
        return bitmap;
    }
    ScreenCapture::CaptureError SetDisplay(const Util::Display& display) override
    {
        ++setDisplays;
        lastDisplay = display;
        return setDisplayAnswer;
    }
    double GetCaptureRate() override { return 0; }
    bool IsAsynchronous() override { return asynchronous; }
    void Start() override { ++starts; }
    void Stop() override { ++stops; }
    void Reset() override { ++resets; }

    void Queue(std::initializer_list<Step> more)
    {
        std::lock_guard<std::mutex> lock(mutex);
        steps.insert(steps.end(), more);
    }

    std::shared_ptr<Graphics::BitmapImage> bitmap;
    std::function<void()> onCapture;
    ScreenCapture::CaptureError setDisplayAnswer = ScreenCapture::None;
    bool asynchronous = true;
    std::atomic<int> captures{0};
    int setDisplays = 0, starts = 0, stops = 0, resets = 0;
    bool lastDownsize = false;
    Util::Display lastDisplay;

private:
    std::mutex mutex;
    std::deque<Step> steps;
};

}  // namespace corvane::test
