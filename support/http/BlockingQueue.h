#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

#include "support/threads/HandOffSpin.h"

namespace support {

// First-in-first-out queue between threads; `pop_front` on an empty queue gives a
// value-initialised element.
template <typename T>
class BlockingQueue {
public:
    // True when the consumer was inside `wait_for_data`: it is woken now (or sees the element
    // while it polls) and takes the element when it returns, so it needs no other signal.
    bool push_back(T element) {
        std::lock_guard<std::mutex> lock(_mutex);
        _elements.push_back(std::move(element));
        _size.store(_elements.size(), std::memory_order_release);
        _condition.notify_one();
        return _waiting;
    }

    // Returns once the queue is not empty. With `spin`, the consumer first polls, without the
    // lock, for as long as `spin` allows, and sleeps only after that.
    void wait_for_data(HandOffSpin* spin = nullptr) {
        std::unique_lock<std::mutex> lock(_mutex);
        _waiting = true;
        if (spin != nullptr) {
            lock.unlock();
            spin->poll([this] { return _size.load(std::memory_order_acquire) != 0; });
            lock.lock();
        }
        _condition.wait(lock, [this] { return !_elements.empty(); });
        _waiting = false;
        lock.unlock();
        if (spin != nullptr) {
            spin->woke();
        }
    }

    T pop_front() {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_elements.empty()) {
            return T{};
        }
        T element = std::move(_elements.front());
        _elements.pop_front();
        _size.store(_elements.size(), std::memory_order_relaxed);
        return element;
    }

private:
    std::deque<T> _elements;
    std::mutex _mutex;
    std::condition_variable _condition;
    bool _waiting = false;
    std::atomic<std::size_t> _size{0};  // the deque's size, for polling without the lock
};

}  // namespace support
