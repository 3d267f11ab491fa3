#pragma once

#include "Source/ScreenCapture/ScreenCastPortal.h"
#include "common/qt/EventLoop.h"

#include <QCoreApplication>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace corvane::test {

// Collects what the portal client reports on its thread.
struct PortalOutcome {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<ScreenCapture::ScreenCastResult> result;
    int sourcesSelected = 0;
    int closed = 0;

    ScreenCapture::ScreenCastPortal::Handlers Handlers()
    {
        ScreenCapture::ScreenCastPortal::Handlers handlers;
        handlers.sourcesSelected = [this] { Note([this] { ++sourcesSelected; }); };
        handlers.finished = [this](ScreenCapture::ScreenCastResult r) { Note([&] { result = std::move(r); }); };
        handlers.closed = [this] { Note([this] { ++closed; }); };
        return handlers;
    }

    template <typename Predicate>
    bool WaitFor(Predicate predicate, std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, predicate);
    }

private:
    template <typename Change>
    void Note(Change change)
    {
        // Notified under the lock: the waiter may destroy this object as soon as it sees the change.
        std::lock_guard<std::mutex> lock(mutex);
        change();
        changed.notify_all();
    }
};

}  // namespace corvane::test
