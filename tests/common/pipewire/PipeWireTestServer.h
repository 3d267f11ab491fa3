#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct pw_thread_loop;
struct pw_context;
struct pw_core;

namespace corvane::test {

class TestVideoProducer;

// What a test video source sends.
struct VideoProducerOptions {
    std::string name = "test-screen";
    int width = 320;
    int height = 180;
    // SPA video format id (SPA_VIDEO_FORMAT_BGRx when 0).
    std::uint32_t format = 0;
    int framesPerSecond = 60;
    // 0xRRGGBB of every pixel until changed.
    std::uint32_t colour = 0x000000;
};

// A private PipeWire daemon (`pipewire -c <minimal config>`) with its own runtime folder and socket,
// no D-Bus and no session manager, plus an in-process client that plays the session manager's part:
// it links every video stream that names a node as its target to that node. Test producers are
// made on the same client.
class PipeWireTestServer {
public:
    PipeWireTestServer();
    ~PipeWireTestServer();
    PipeWireTestServer(const PipeWireTestServer&) = delete;
    PipeWireTestServer& operator=(const PipeWireTestServer&) = delete;

    // Starts the daemon and the client; false (with the daemon's output in ServerOutput()) when the
    // daemon did not answer within 5 s.
    bool Start();
    // Kills the daemon at once, as a crash would.
    void KillDaemon();

    // A new socket connected to the daemon, as the screen-cast portal hands one out; -1 on failure.
    int ConnectFd() const;
    const std::string& RuntimeFolder() const { return folder_; }
    std::string ServerOutput() const;

    // A video source on the daemon, ready (registered, node id known) when returned; null when it
    // did not come up within 5 s.
    std::unique_ptr<TestVideoProducer> AddProducer(const VideoProducerOptions& options);

    // Links made so far by the stand-in session manager.
    int LinksMade() const;

    pw_thread_loop* Loop() const { return mLoop; }
    pw_core* Core() const { return mCore; }

    struct Linker;

private:
    std::string folder_;
    pid_t pid_ = -1;
    pw_thread_loop* mLoop = nullptr;
    pw_context* mContext = nullptr;
    pw_core* mCore = nullptr;
    std::unique_ptr<Linker> linker_;
};

// One video source: a driving PipeWire output stream that fills every frame with its colour at its
// frame rate and stamps it with the monotonic clock. Destroying it removes the node.
class TestVideoProducer {
public:
    ~TestVideoProducer();
    TestVideoProducer(const TestVideoProducer&) = delete;
    TestVideoProducer& operator=(const TestVideoProducer&) = delete;

    std::uint32_t NodeId() const { return mNodeId; }
    void SetColour(std::uint32_t rgb);
    // Also paints a rectangle of another colour into every frame (x1, y1, x2, y2 in pixels).
    void SetRectangle(int x1, int y1, int x2, int y2, std::uint32_t rgb);
    // Frames queued so far.
    std::uint64_t FramesSent() const;
    // The monotonic time (ns) stamped on frame `n` (1-based), kept for the last 4096 frames.
    std::int64_t StampOf(std::uint64_t frame) const;
    // Offers a new size and format; the link negotiates it again.
    void ChangeFormat(int width, int height, std::uint32_t format);
    // Waits until at least `count` frames were sent in total.
    bool WaitForFrames(std::uint64_t count, std::chrono::milliseconds timeout) const;

    struct State;

private:
    friend class PipeWireTestServer;
    explicit TestVideoProducer(std::unique_ptr<State> state);

    std::unique_ptr<State> mState;
    std::uint32_t mNodeId = 0;
};

}  // namespace corvane::test
