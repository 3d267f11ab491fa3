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
    void push_back(T element) {
        std::lock_guard<std::mutex> lock(_mutex);
        _elements.push_back(std::move(element));
        _condition.notify_one();
    }

    void wait_for_data() {
        std::unique_lock<std::mutex> lock(_mutex);
        _condition.wait(lock, [this] { return !_elements.empty(); });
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
};

}  // namespace support
