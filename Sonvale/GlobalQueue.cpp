#include "Sonvale/GlobalQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Sonvale {
namespace {

class GlobalQueue {
public:
    ~GlobalQueue() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStopping = true;
        }
        mWake.notify_all();
        if (mWorker.joinable()) {
            mWorker.join();
        }
    }

    void Post(std::function<void()> block) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mBlocks.push_back(std::move(block));
            if (!mWorker.joinable()) {
                mWorker = std::thread([this] { Run(); });
            }
        }
        mWake.notify_one();
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;) {
            mWake.wait(lock, [this] { return mStopping || !mBlocks.empty(); });
            if (mBlocks.empty()) {
                return; // stopping, and everything posted has run
            }
            std::function<void()> block = std::move(mBlocks.front());
            mBlocks.pop_front();
            lock.unlock();
            block();
            lock.lock();
        }
    }

    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<std::function<void()>> mBlocks;
    bool mStopping = false;
    std::thread mWorker;
};

// Made on first use, which comes after the driver state exists, so that at unload the queue
// finishes its blocks while the state they use is still there.
GlobalQueue& Queue() {
    static GlobalQueue queue;
    return queue;
}

} // namespace

void PostToGlobalQueue(std::function<void()> block) { Queue().Post(std::move(block)); }

} // namespace Sonvale
