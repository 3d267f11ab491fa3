#pragma once

#include "Source/Platform/Rect.h"
#include "Source/ScreenCapture/FrameDownsizer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

struct pw_stream;
struct pw_registry;
struct spa_hook;
struct spa_pod;

namespace Graphics {
class PixelBuffer;
}

namespace ScreenCapture {

class PipeWireConnection;

// Consumes the video of one PipeWire node (one display of a screen cast) and keeps only the
// newest frame. Every frame that arrives is cropped to the requested zone, scaled down when asked
// and converted to BGRA on the connection's loop thread into one of three reused buffers: the
// consumer takes the newest finished one without waiting for the producer, and the buffer it holds
// is not written until it takes the next. After warm-up a frame costs no allocation.
class PipeWireStream {
public:
    enum class State {
        Connecting,  // not linked or no format yet
        Streaming,
        Paused,
        SourceLost,  // the node went away (display unplugged, cast ended)
        Failed,      // the stream or the connection broke
    };

    struct FrameInfo {
        std::uint64_t sequence = 0;        // 1 for the first frame, counting every converted frame
        std::int64_t producerTimeNs = -1;  // the producer's timestamp (monotonic clock), -1 when not sent
        std::int64_t readyTimeNs = 0;      // when the converted frame became the newest (monotonic clock)
    };

    PipeWireStream(std::shared_ptr<PipeWireConnection> connection, std::uint32_t nodeId);
    ~PipeWireStream();
    PipeWireStream(const PipeWireStream&) = delete;
    PipeWireStream& operator=(const PipeWireStream&) = delete;

    // Asks for the node's video (BGRA, BGRx, RGBA or RGBx in memory buffers); false when the stream
    // cannot be created.
    bool Connect();

    // Zone in the stream's pixels (empty: the whole picture) and downsizing for frames from now on.
    void SetRequest(const Util::TRect<int>& zone, bool downsize);

    // The newest converted frame (the same one again when nothing newer arrived); null before the
    // first. The buffer stays untouched until the next call.
    std::shared_ptr<Graphics::PixelBuffer> TakeNewestFrame(FrameInfo* info = nullptr);
    // Called on the connection's loop thread after every new frame (null: no calls).
    void SetFrameListener(std::shared_ptr<const std::function<void()>> listener);

    State GetState() const;
    std::uint32_t NodeId() const { return mNodeId; }
    // Size of the negotiated video; 0 x 0 before the format is known.
    void GetVideoSize(int& width, int& height) const;
    // Frames converted so far and the loop thread's CPU time spent on them.
    std::uint64_t FramesConverted() const { return mFramesConverted.load(); }
    std::int64_t ConversionCpuNs() const { return mConversionCpuNs.load(); }

private:
    struct Request {
        Util::TRect<int> zone;
        bool downsize = true;
    };
    struct Slot {
        FrameDownsizer downsizer;
        std::shared_ptr<Graphics::PixelBuffer> fullSize;
        std::shared_ptr<Graphics::PixelBuffer> frame;
        FrameInfo info;
    };

    friend struct PipeWireStreamCallbacks;

    void HandleFormat(const spa_pod* param);
    void ProcessNewest();
    bool Convert(const std::uint8_t* data, std::uint32_t stride, Slot& slot);
    void Publish(Slot& slot);

    std::shared_ptr<PipeWireConnection> mConnection;
    std::uint32_t mNodeId;
    pw_stream* mStream = nullptr;
    pw_registry* mRegistry = nullptr;
    std::unique_ptr<spa_hook> mStreamListener;
    std::unique_ptr<spa_hook> mRegistryListener;

    std::atomic<State> mState{State::Connecting};
    std::atomic<int> mWidth{0};
    std::atomic<int> mHeight{0};
    std::uint32_t mVideoFormat = 0;  // SPA video format of the negotiated video (loop thread)

    std::mutex mRequestMutex;
    Request mRequest;

    std::mutex mSwapMutex;  // guards the slot indices and mReadyIsNew
    std::array<Slot, 3> mSlots;
    int mWriteSlot = 0;
    int mReadySlot = 1;
    int mFrontSlot = 2;
    bool mReadyIsNew = false;
    std::uint64_t mSequence = 0;
    std::shared_ptr<const std::function<void()>> mFrameListener;  // under mSwapMutex

    std::atomic<std::uint64_t> mFramesConverted{0};
    std::atomic<std::int64_t> mConversionCpuNs{0};
};

}  // namespace ScreenCapture
