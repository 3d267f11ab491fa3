#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

struct pw_thread_loop;
struct pw_context;
struct pw_core;
struct spa_hook;

namespace ScreenCapture {

// One connection to a PipeWire server over a socket handed to us (the screen-cast portal's remote):
// its own loop thread "PWCaptureLoop", context and core. The streams of every display share it.
class PipeWireConnection {
public:
    // Takes ownership of `fd`; null (logged) when the connection cannot be made.
    static std::shared_ptr<PipeWireConnection> Open(int fd);
    ~PipeWireConnection();
    PipeWireConnection(const PipeWireConnection&) = delete;
    PipeWireConnection& operator=(const PipeWireConnection&) = delete;

    pw_thread_loop* Loop() const { return mLoop; }
    pw_core* Core() const { return mCore; }
    // True once the server closed the connection or reported a fatal error.
    bool IsBroken() const { return mBroken; }

    // Holds the loop's lock: every call on the core or a stream of this connection needs it.
    class Lock {
    public:
        explicit Lock(const PipeWireConnection& connection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pw_thread_loop* mLoop;
    };

private:
    PipeWireConnection() = default;
    static void OnCoreError(void* data, std::uint32_t id, int seq, int res, const char* message);

    pw_thread_loop* mLoop = nullptr;
    pw_context* mContext = nullptr;
    pw_core* mCore = nullptr;
    std::unique_ptr<spa_hook> mCoreListener;
    std::atomic<bool> mBroken{false};
};

// Initialises the PipeWire library once per process.
void EnsurePipeWireInitialised();

}  // namespace ScreenCapture
