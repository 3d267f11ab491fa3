#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace support {

// First-in-first-out queue between threads; `pop_front` on an empty queue gives a
// value-initialised element.
template <typename T>
class BlockingQueue {
public:
    // True when the consumer was inside `wait_for_data`: it is woken now and takes the element
    // when it returns, so it needs no other signal.
    bool push_back(T element) {
        std::lock_guard<std::mutex> lock(_mutex);
        _elements.push_back(std::move(element));
        _condition.notify_one();
        return _waiting;
    }

    void wait_for_data() {
        std::unique_lock<std::mutex> lock(_mutex);
        _waiting = true;
        _condition.wait(lock, [this] { return !_elements.empty(); });
        _waiting = false;
    }

    T pop_front() {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_elements.empty()) {
            return T{};
        }
        T element = std::move(_elements.front());
        _elements.pop_front();
        return element;
    }

private:
    std::deque<T> _elements;
    std::mutex _mutex;
    std::condition_variable _condition;
    bool _waiting = false;
};

}  // namespace support
