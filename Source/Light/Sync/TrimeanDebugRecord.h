#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Qir {

// The colours the Video and Games loop gave its areas, with their times since the session began,
// written as JSON when the session stops (Core setting TrimeanDebugOutputValues): for tuning the
// analysis. Off while it has no file.
class TrimeanDebugRecord {
public:
    // Before the loop runs: the file it writes, or none.
    void SetFile(std::string path) { mPath = std::move(path); }
    bool On() const { return !mPath.empty(); }
    // A new session: the record starts empty, its times count from now.
    void Restart();
    void Append(std::size_t area, double r, double g, double b);
    // Writes the record to its file (a failure is logged) and empties it.
    void Write();

private:
    struct Value {
        std::uint32_t area;
        double seconds;
        double r, g, b;
    };

    std::mutex mLock;
    std::string mPath;
    std::chrono::steady_clock::time_point mStart;
    std::vector<Value> mValues;
};

}  // namespace Qir
