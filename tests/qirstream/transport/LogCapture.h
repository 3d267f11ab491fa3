#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace qirstream::test {

// Collects the lines given to the DTLS library's plain log function.
class LogCapture {
public:
    static int Write(const char* text)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Lines().emplace_back(text);
        return 0;
    }

    static void Clear()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Lines().clear();
    }

    static std::vector<std::string> Get()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Lines();
    }

    static bool Contains(const std::string& fragment)
    {
        for (const auto& line : Get()) {
            if (line.find(fragment) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
};

}  // namespace qirstream::test
