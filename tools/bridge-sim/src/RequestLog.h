#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace bridgesim {

// Every request the bridge received, with its exact bytes, for tests to read back.
class RequestLog {
public:
    struct Entry {
        uint64_t sequence = 0;
        int64_t timeMs = 0;
        int64_t monotonicMs = 0;  // the system's monotonic clock, comparable with other processes'
        std::string method;
        std::string target;  // path with query, as sent
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
    };

    RequestLog();

    void add(Entry entry);
    void clear();
    std::string toJson() const;

    static std::string base64(const std::string& bytes);
    static bool isUtf8(const std::string& bytes);

private:
    static constexpr size_t kMaxEntries = 20000;
    mutable std::mutex mMutex;
    std::deque<Entry> mEntries;
    uint64_t mNext = 0;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace bridgesim
