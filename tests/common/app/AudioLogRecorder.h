#pragma once

#include "Source/Audio/AudioLog.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace corvane::test {

// Keeps every audio log message while it lives.
class AudioLogRecorder {
public:
    AudioLogRecorder()
    {
        Audio::SetLogReceiver([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(line);
        });
    }
    ~AudioLogRecorder() { Audio::SetLogReceiver({}); }
    AudioLogRecorder(const AudioLogRecorder&) = delete;
    AudioLogRecorder& operator=(const AudioLogRecorder&) = delete;

    int Count(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }
    std::vector<std::string> All() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }

private:
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

}  // namespace corvane::test
