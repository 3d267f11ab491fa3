#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvane::test {

// A name server that takes every question and never answers, on UDP port 53 of an address of the
// calling thread's network namespace (the address must exist there). It stands in for the
// system's resolver where the network is down in a way that makes lookups wait for their time-out.
class SilentNameServer {
public:
    struct Question {
        std::chrono::steady_clock::time_point when;
        std::string name;  // the first name asked, dotted
    };

    explicit SilentNameServer(const std::string& address);
    ~SilentNameServer();
    SilentNameServer(const SilentNameServer&) = delete;
    SilentNameServer& operator=(const SilentNameServer&) = delete;

    bool Listening() const { return fd >= 0; }
    std::vector<Question> Questions() const;

    // The first IPv4 name server of /etc/resolv.conf (where the system's resolver asks); empty
    // when there is none.
    static std::string SystemNameServer();

private:
    void Read();

    int fd = -1;
    std::thread reader;
    mutable std::mutex mutex;
    std::vector<Question> questions;
};

}  // namespace corvane::test
