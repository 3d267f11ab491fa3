#pragma once

#include "Source/Graphics/PixelFormat.h"
#include "Source/Platform/Rect.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct pw_buffer;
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
// newest frame. The connection's loop thread does no pixel work: it keeps the newest delivered
// buffer and gives every older one straight back to the producer. A frame the consumer takes is
// the buffer's own memory, mapped read-only by this stream, cut to the requested zone by pointer
// arithmetic, its pixels as the source laid them out (BGRA for BGRA and BGRx, RGBA for RGBA and
// RGBx; the fourth byte of a padding format is not alpha): the analysis reads only the pixels it
// samples, straight from there. The buffer goes back to the producer once nobody holds the frame;
// its mapping stays until then, also when the stream is renegotiated or destroyed meanwhile.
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
        std::uint64_t sequence = 0;        // 1 for the first frame, counting every delivered frame
        std::int64_t producerTimeNs = -1;  // the producer's timestamp (monotonic clock), -1 when not sent
        std::int64_t readyTimeNs = 0;      // when the frame became the newest (monotonic clock)
    };

    PipeWireStream(std::shared_ptr<PipeWireConnection> connection, std::uint32_t nodeId);
    ~PipeWireStream();
    PipeWireStream(const PipeWireStream&) = delete;
    PipeWireStream& operator=(const PipeWireStream&) = delete;

    // The most frames a second to ask the producer for (0: as many as it makes). Takes effect at
    // Connect.
    void SetMaxFrameRate(std::uint32_t numerator, std::uint32_t denominator);
    // Asks for the node's video (BGRA, BGRx, RGBA or RGBx in shared memory); false when the stream
    // cannot be created.
    bool Connect();

    // Zone in the stream's pixels (empty: the whole picture) for the frames taken from now on.
    void SetZone(const Util::TRect<int>& zone);

    // The newest frame (the same one again when nothing newer arrived, cut to the current zone);
    // null before the first. Its memory is not written while the frame is held.
    std::shared_ptr<Graphics::PixelBuffer> TakeNewestFrame(FrameInfo* info = nullptr);
    // Called on the connection's loop thread after every new frame (null: no calls).
    void SetFrameListener(std::shared_ptr<const std::function<void()>> listener);

    State GetState() const;
    std::uint32_t NodeId() const { return mNodeId; }
    // Size of the negotiated video; 0 x 0 before the format is known.
    void GetVideoSize(int& width, int& height) const;
    // The most frames a second the producer agreed to send (0 when it set no limit).
    double NegotiatedMaxFrameRate() const { return mNegotiatedMaxRate.load(); }
    // Frames delivered so far and the loop thread's CPU time spent on taking them in.
    std::uint64_t FramesDelivered() const { return mFramesDelivered.load(); }
    std::int64_t DeliveryCpuNs() const { return mDeliveryCpuNs.load(); }
    // Buffers the producer and this stream share now.
    int BufferCount() const { return mBufferCount.load(); }

private:
    struct BufferRecord;
    struct Delivered;
    class BufferReturn;
    friend struct PipeWireStreamCallbacks;

    void HandleFormat(const spa_pod* param);
    void AddBuffer(pw_buffer* buffer);
    void RemoveBuffer(pw_buffer* buffer);
    void ProcessNewest();
    // The newest buffer as a frame to hand out, or null when it carries no usable picture.
    std::shared_ptr<Delivered> Accept(pw_buffer* buffer);
    // A frame over the delivered buffer, cut to the zone.
    std::shared_ptr<Graphics::PixelBuffer> Cut(const std::shared_ptr<Delivered>& delivered,
                                               const Util::TRect<int>& zone) const;

    std::shared_ptr<PipeWireConnection> mConnection;
    std::uint32_t mNodeId;
    pw_stream* mStream = nullptr;
    pw_registry* mRegistry = nullptr;
    std::unique_ptr<spa_hook> mStreamListener;
    std::unique_ptr<spa_hook> mRegistryListener;
    std::shared_ptr<BufferReturn> mReturn;
    std::vector<std::shared_ptr<BufferRecord>> mRecords;  // the stream's buffers (loop lock)
    std::uint32_t mMaxRateNumerator = 0;
    std::uint32_t mMaxRateDenominator = 1;

    std::atomic<State> mState{State::Connecting};
    std::atomic<int> mWidth{0};
    std::atomic<int> mHeight{0};
    std::atomic<double> mNegotiatedMaxRate{0.0};
    Graphics::PixelFormat mPixelFormat = Graphics::PixelFormat::BGRA;  // of the negotiated video (loop thread)

    // Guards the frames below and the zone.
    std::mutex mFrameMutex;
    Util::TRect<int> mZone;
    std::shared_ptr<Delivered> mReady;  // the newest delivered buffer, not taken yet
    std::shared_ptr<Delivered> mFront;  // the buffer of the frame taken last
    std::shared_ptr<Graphics::PixelBuffer> mFrontFrame;
    Util::TRect<int> mFrontZone;
    std::uint64_t mSequence = 0;
    std::shared_ptr<const std::function<void()>> mFrameListener;

    std::atomic<std::uint64_t> mFramesDelivered{0};
    std::atomic<std::int64_t> mDeliveryCpuNs{0};
    std::atomic<int> mBufferCount{0};
    int mLoggedBufferCount = 0;  // loop thread
};

}  // namespace ScreenCapture
