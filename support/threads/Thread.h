#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <thread>

namespace support {

// The library's thread: starts at construction, optionally names itself, joins on destruction.
class Thread {
public:
    // Longest name the system keeps for a thread (Linux: 16 bytes with the terminating zero).
    static constexpr std::size_t max_name_length = 15;

    Thread() = default;
    explicit Thread(std::function<void()> function);
    // The started thread names itself before it calls the function; an empty name leaves it
    // unnamed. Fails with std::system_error when the thread cannot be created.
    Thread(const std::string& name, std::function<void()> function);

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    Thread(Thread&&) noexcept = default;
    Thread& operator=(Thread&&) = delete;

    ~Thread();

    // Waits for the thread unless it is empty. Called on the held thread itself (which cannot
    // join itself), it detaches instead.
    void join();
    bool joinable() const;
    void detach();
    std::thread::id get_id() const;

    // Names the calling thread; names longer than the system allows are cut to its limit.
    static void set_current_thread_name(const std::string& name);
    // The calling thread's name, or empty when it cannot be read.
    static std::string get_current_thread_name();

private:
    std::thread thread;
};

}  // namespace support
