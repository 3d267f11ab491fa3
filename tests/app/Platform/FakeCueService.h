#pragma once

#include "Source/Platform/CueFunctions.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace corvane::test {

// A Corsair lighting service for tests: scripted handshake answers and devices, a record of the
// colours sent. Thread-safe; tests wait on its changes.
class FakeCueService : public std::enable_shared_from_this<FakeCueService> {
public:
    struct BufferCall {
        int32_t device;
        std::vector<Corsair::CueLedColor> colors;
    };

    // The client table bound to this service.
    Corsair::CueFunctions Functions() {
        std::weak_ptr<FakeCueService> weak = weak_from_this();
        Corsair::CueFunctions f;
        f.isAvailable = [] { return true; };
        f.performProtocolHandshake = [weak] { return weak.lock()->Handshake(); };
        f.getLastError = [weak] { return weak.lock()->LastError(); };
        f.getDeviceCount = [weak] {
            auto self = weak.lock();
            std::lock_guard lock(self->mutex);
            return static_cast<int32_t>(self->devices.size());
        };
        f.getLedPositionsByDeviceIndex = [weak](int32_t device) {
            auto self = weak.lock();
            std::lock_guard lock(self->mutex);
            const auto found = self->devices.find(device);
            return found == self->devices.end() ? std::optional<std::vector<int32_t>>{} : found->second;
        };
        f.setLedsColorsBufferByDeviceIndex = [weak](int32_t device, int32_t size, Corsair::CueLedColor* colors) {
            auto self = weak.lock();
            std::lock_guard lock(self->mutex);
            self->bufferCalls.push_back(BufferCall{device, std::vector<Corsair::CueLedColor>(colors, colors + size)});
            return true;
        };
        f.setLedsColorsFlushBufferAsync = [weak] {
            auto self = weak.lock();
            std::lock_guard lock(self->mutex);
            ++self->flushes;
            return true;
        };
        f.subscribeForEvents = [weak](Corsair::CueEventCallback callback, void* context) {
            auto self = weak.lock();
            std::lock_guard lock(self->mutex);
            self->eventCallback = std::move(callback);
            self->eventContext = context;
            ++self->subscriptions;
            if (!self->subscribeSucceeds) {
                self->error = Corsair::kCueNoControl;
            }
            return self->subscribeSucceeds;
        };
        f.unsubscribeFromEvents = [weak] {
            auto self = weak.lock();
            std::lock_guard lock(self->mutex);
            ++self->unsubscriptions;
            self->eventCallback = nullptr;
            return true;
        };
        return f;
    }

    // Waits until `predicate` (called under the service's lock) holds or the time-out passes.
    template <typename Predicate>
    bool WaitFor(Predicate predicate, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return predicate(*this); });
    }

    void SetRunning(bool value) {
        std::lock_guard lock(mutex);
        running = value;
    }

    // While `holding` is set, handshakes wait for Release (to act while the client is inside one).
    void Release() {
        {
            std::lock_guard lock(mutex);
            holding = false;
        }
        changed.notify_all();
    }

    void SendEvent(int32_t id) {
        Corsair::CueEventCallback callback;
        void* context = nullptr;
        {
            std::lock_guard lock(mutex);
            callback = eventCallback;
            context = eventContext;
        }
        if (callback) {
            callback(context, Corsair::CueEvent{id});
        }
    }

    // Guarded by mutex.
    std::mutex mutex;
    std::condition_variable changed;
    bool running = false;
    bool holding = false;
    std::optional<int32_t> handshakeError;  // replaces "server not found" while not running
    bool subscribeSucceeds = true;
    int32_t error = 0;
    int handshakes = 0;
    int subscriptions = 0;
    int unsubscriptions = 0;
    int flushes = 0;
    std::map<int32_t, std::optional<std::vector<int32_t>>> devices;
    std::vector<BufferCall> bufferCalls;
    Corsair::CueEventCallback eventCallback;
    void* eventContext = nullptr;

private:
    Corsair::CueProtocolDetails Handshake() {
        std::unique_lock lock(mutex);
        ++handshakes;
        changed.notify_all();
        changed.wait(lock, [this] { return !holding; });
        error = running ? Corsair::kCueSuccess : handshakeError.value_or(Corsair::kCueServerNotFound);
        return Corsair::CueProtocolDetails{"4.0.1", 4, "4.0.0", 4, false};
    }
    int32_t LastError() {
        std::lock_guard lock(mutex);
        return error;
    }
};

}  // namespace corvane::test
