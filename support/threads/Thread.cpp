#include "support/threads/Thread.h"

#include <pthread.h>

#include <utility>

namespace support {

Thread::Thread(std::function<void()> function) : thread(std::move(function)) {}

Thread::Thread(const std::string& name, std::function<void()> function) {
    if (name.empty()) {
        thread = std::thread(std::move(function));
        return;
    }
    thread = std::thread([name, function = std::move(function)] {
        set_current_thread_name(name);
        function();
    });
}

Thread::~Thread() {
    join();
}

void Thread::join() {
    if (!thread.joinable()) {
        return;
    }
    if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();
        return;
    }
    thread.join();
}

bool Thread::joinable() const {
    return thread.joinable();
}

void Thread::detach() {
    if (thread.joinable()) {
        thread.detach();
    }
}

std::thread::id Thread::get_id() const {
    return thread.get_id();
}

void Thread::set_current_thread_name(const std::string& name) {
    const std::string applied = name.substr(0, max_name_length);
    pthread_setname_np(pthread_self(), applied.c_str());
}

std::string Thread::get_current_thread_name() {
    char buffer[64] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof(buffer)) != 0) {
        return {};
    }
    return std::string(buffer);
}

}  // namespace support
