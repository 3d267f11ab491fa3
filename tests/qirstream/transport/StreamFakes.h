#pragma once

#include "qirstream/model/Bridge.h"
#include "qirstream/model/ITimeManager.h"
#include "qirstream/transport/IConnector.h"
#include "qirstream/bridge/IStreamFactory.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qirstream::test {

struct FakeAppSettings {
    std::int32_t activationOverride = 2;
    std::int32_t GetActivationOverride() const { return activationOverride; }
};

// A clock that moves only when told to; Sleep records the request, advances the
// clock by it (plus the oversleep, as a loaded scheduler wakes late) and returns at once.
class FakeTimeManager : public ITimeManager {
public:
    std::int64_t Now() override { return now_; }
    void UpdateTime() override { ++updates_; }
    void Sleep(std::int64_t milliseconds) override
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            sleeps_.push_back(milliseconds);
        }
        now_ += milliseconds + oversleepMs;
        std::this_thread::yield();
    }
    void Advance(std::int64_t milliseconds) { now_ += milliseconds; }
    std::vector<std::int64_t> Sleeps()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return sleeps_;
    }
    void ClearSleeps()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        sleeps_.clear();
    }
    int Updates() const { return updates_; }

    std::atomic<std::int64_t> oversleepMs{0};

private:
    std::atomic<std::int64_t> now_{0};
    std::atomic<int> updates_{0};
    std::mutex mMutex;
    std::vector<std::int64_t> sleeps_;
};

// Connects from the given attempt on (0: never) and records everything sent.
class FakeConnector : public IConnector {
public:
    explicit FakeConnector(int succeedAtAttempt = 1) : succeedAt_(succeedAtAttempt) {}

    // Sends are refused (as when the bridge's port answers "unreachable").
    std::atomic<bool> refuseSends{false};

    bool Connect(std::shared_ptr<Bridge> bridge, std::uint16_t port) override
    {
        const int attempt = ++connects_;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            ports_.push_back(port);
            lastAddress_ = bridge ? bridge->GetIpAddress() : "";
        }
        if (onConnect) {
            onConnect(attempt);
        }
        mConnected = succeedAt_ != 0 && attempt >= succeedAt_;
        return mConnected;
    }
    void Disconnect() override
    {
        ++disconnects_;
        mConnected = false;
    }
    bool Send(const std::uint8_t* data, std::uint32_t size) override
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            messages_.emplace_back(data, data + size);
        }
        mChanged.notify_all();
        return mConnected && !refuseSends;
    }

    std::vector<std::vector<std::uint8_t>> Messages()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return messages_;
    }
    std::vector<std::uint16_t> Ports()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return ports_;
    }
    bool WaitForMessages(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(10), [&] { return messages_.size() >= count; });
    }

    std::function<void(int attempt)> onConnect;
    std::atomic<int> connects_{0};
    std::atomic<int> disconnects_{0};

private:
    int succeedAt_;
    std::atomic<bool> mConnected{false};
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<std::uint16_t> ports_;
    std::string lastAddress_;
    std::vector<std::vector<std::uint8_t>> messages_;
};

// Stands in for the REST stream starter: a successful start marks the selected
// group active and owned by the application, a stop clears it, as the bridge
// record would show after the real requests. Every call is logged as text.
class FakeStreamFactory : public IStreamFactory {
public:
    class Starter : public IStreamStarter {
    public:
        Starter(FakeStreamFactory& factory, std::shared_ptr<Bridge> bridge)
            : factory_(factory), bridge_(std::move(bridge))
        {
        }
        bool Start(std::int32_t activationOverride) override
        {
            factory_.Record("start " + bridge_->GetSelectedGroup() + " " + std::to_string(activationOverride));
            if (!factory_.startSucceeds) {
                bridge_->SetIsBusy(factory_.busyOnRefusal);
                return false;
            }
            if (auto group = bridge_->FindSelectedGroup()) {
                group->SetActive(true);
                group->SetOwner(bridge_->GetAppId());
            }
            return true;
        }
        bool Start(bool force) override { return Start(std::int32_t{force ? 1 : 0}); }
        void Stop() override
        {
            factory_.Record("stop " + bridge_->GetSelectedGroup());
            if (!factory_.stopSucceeds) {
                return;
            }
            if (auto group = bridge_->FindSelectedGroup()) {
                group->SetActive(false);
                group->SetOwner("");
            }
        }
        bool StopGroup(const std::string& groupId) override
        {
            factory_.Record("stopgroup " + groupId);
            return true;
        }

    private:
        FakeStreamFactory& factory_;
        std::shared_ptr<Bridge> bridge_;
    };

    std::shared_ptr<IStreamStarter> CreateStreamStarter(std::shared_ptr<Bridge> bridge) override
    {
        return std::make_shared<Starter>(*this, std::move(bridge));
    }

    void Record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        calls_.push_back(call);
    }
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return calls_;
    }
    void ClearCalls()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        calls_.clear();
    }

    bool startSucceeds = true;
    bool stopSucceeds = true;
    bool busyOnRefusal = false;

private:
    std::mutex mMutex;
    std::vector<std::string> calls_;
};

}  // namespace qirstream::test
