#pragma once

#include <string>

#include "support/threads/Thread.h"

namespace support::testing {

// Renames the calling thread for the lifetime of the object, then gives it its old name back
// (threads inherit their creator's name, so a renamed test thread would leak into later tests).
class ScopedThreadName {
public:
    explicit ScopedThreadName(const std::string& name) : previous_(Thread::get_current_thread_name()) {
        Thread::set_current_thread_name(name);
    }
    ~ScopedThreadName() { Thread::set_current_thread_name(previous_); }

    ScopedThreadName(const ScopedThreadName&) = delete;
    ScopedThreadName& operator=(const ScopedThreadName&) = delete;

private:
    std::string previous_;
};

}  // namespace support::testing
