#include "Source/ScreenCapture/PipeWireStream.h"

#include "Source/Graphics/PixelBuffer.h"
#include "Source/Platform/Log.h"
#include "Source/ScreenCapture/PipeWireConnection.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace ScreenCapture {
namespace {

std::int64_t NowNs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A read-only mapping of one buffer's shared memory, of this object's own: it stays when PipeWire
// unmaps the buffer (a format change, the stream's end), and goes when the last holder lets go.
class MappedMemory {
public:
    // Maps `size` bytes of the file from `offset`; null (logged) when that fails.
    static std::shared_ptr<const MappedMemory> Map(int fd, std::uint32_t offset, std::uint32_t size) {
        const std::uint32_t lead = offset % PageSize();
        const std::size_t length = static_cast<std::size_t>(size) + lead;
        void* base = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(offset - lead));
        if (base == MAP_FAILED) {
            Util::Log("PipeWireStream: unable to map a buffer of %u bytes: %s\n", size, std::strerror(errno));
            return nullptr;
        }
        return std::shared_ptr<const MappedMemory>(new MappedMemory(base, length, lead, size));
    }

    // Maps again the pages of `size` bytes at `data`, which PipeWire mapped from shared memory
    // (a buffer it hands over as a pointer); null (logged) when that fails.
    static std::shared_ptr<const MappedMemory> MapAgain(const void* data, std::uint32_t size) {
        const auto address = reinterpret_cast<std::uintptr_t>(data);
        const auto lead = static_cast<std::uint32_t>(address % PageSize());
        const std::size_t length = static_cast<std::size_t>(size) + lead;
        // A size of 0 for the old mapping asks for a second mapping of the same shared pages.
        void* base = mremap(reinterpret_cast<void*>(address - lead), 0, length, MREMAP_MAYMOVE);
        if (base == MAP_FAILED) {
            Util::Log("PipeWireStream: unable to map a buffer of %u bytes again: %s\n", size, std::strerror(errno));
            return nullptr;
        }
        mprotect(base, length, PROT_READ);
        return std::shared_ptr<const MappedMemory>(new MappedMemory(base, length, lead, size));
    }

    ~MappedMemory() { munmap(mBase, mLength); }
    MappedMemory(const MappedMemory&) = delete;
    MappedMemory& operator=(const MappedMemory&) = delete;

    const std::uint8_t* Data() const { return static_cast<const std::uint8_t*>(mBase) + mLead; }
    std::uint32_t Size() const { return mSize; }

private:
    MappedMemory(void* base, std::size_t length, std::uint32_t lead, std::uint32_t size)
        : mBase(base), mLength(length), mLead(lead), mSize(size) {}

    static std::uint32_t PageSize() {
        static const auto size = static_cast<std::uint32_t>(sysconf(_SC_PAGESIZE));
        return size;
    }

    void* mBase;
    std::size_t mLength;
    std::uint32_t mLead;
    std::uint32_t mSize;
};

Graphics::PixelFormat PixelFormatOf(std::uint32_t videoFormat) {
    return videoFormat == SPA_VIDEO_FORMAT_RGBA || videoFormat == SPA_VIDEO_FORMAT_RGBx ? Graphics::PixelFormat::RGBA
                                                                                        : Graphics::PixelFormat::BGRA;
}

// One video format the stream takes, with `maxRate` as the most frames a second when given.
const spa_pod* VideoFormat(spa_pod_builder& builder, const spa_fraction* maxRate) {
    spa_rectangle defaultSize = SPA_RECTANGLE(1920, 1080);
    spa_rectangle minSize = SPA_RECTANGLE(1, 1);
    spa_rectangle maxSize = SPA_RECTANGLE(16384, 16384);
    spa_fraction defaultRate = SPA_FRACTION(60, 1);
    spa_fraction minRate = SPA_FRACTION(0, 1);
    spa_fraction highestRate = SPA_FRACTION(1000, 1);
    spa_pod_frame frame;
    spa_pod_builder_push_object(&builder, &frame, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    spa_pod_builder_add(&builder, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
                        SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
                        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_BGRx,
                                               SPA_VIDEO_FORMAT_RGBA, SPA_VIDEO_FORMAT_RGBx),
                        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&defaultSize, &minSize, &maxSize),
                        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&defaultRate, &minRate, &highestRate),
                        0);
    if (maxRate != nullptr) {
        // One value, not a range: PipeWire 0.3 gives the intersection of two ranges the larger
        // default, which would be the producer's own rate.
        spa_pod_builder_add(&builder, SPA_FORMAT_VIDEO_maxFramerate, SPA_POD_Fraction(maxRate), 0);
    }
    return static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &frame));
}

}  // namespace

// One buffer the producer shares with the stream, and its mapping.
struct PipeWireStream::BufferRecord {
    pw_buffer* buffer = nullptr;
    std::shared_ptr<const MappedMemory> memory;  // null when the buffer is not shared memory
    bool removed = false;                        // under the loop lock
};

// Gives buffers back to the producer while the stream lives; after that, nothing.
class PipeWireStream::BufferReturn {
public:
    BufferReturn(std::shared_ptr<PipeWireConnection> connection, pw_stream* stream)
        : mConnection(std::move(connection)), mStream(stream) {}

    void Give(BufferRecord& record) {
        PipeWireConnection::Lock lock(*mConnection);
        if (mStream && !record.removed) {
            pw_stream_queue_buffer(mStream, record.buffer);
        }
    }
    // Called with the loop lock held, before the stream goes.
    void Detach() { mStream = nullptr; }

private:
    std::shared_ptr<PipeWireConnection> mConnection;
    pw_stream* mStream;  // under the loop lock
};

// One delivered picture: the buffer stays with the consumer until the last holder lets go.
struct PipeWireStream::Delivered {
    Delivered(std::shared_ptr<BufferRecord> record, std::shared_ptr<BufferReturn> giveBack)
        : record(std::move(record)), giveBack(std::move(giveBack)) {}
    ~Delivered() { giveBack->Give(*record); }
    Delivered(const Delivered&) = delete;
    Delivered& operator=(const Delivered&) = delete;

    std::shared_ptr<BufferRecord> record;
    std::shared_ptr<BufferReturn> giveBack;
    const std::uint8_t* pixels = nullptr;  // first pixel of the picture
    std::uint32_t stride = 0;
    int width = 0;
    int height = 0;
    Graphics::PixelFormat format = Graphics::PixelFormat::BGRA;
    FrameInfo info;
};

struct PipeWireStreamCallbacks {
    static void StateChanged(void* data, pw_stream_state /*old*/, pw_stream_state state, const char* error) {
        auto* self = static_cast<PipeWireStream*>(data);
        switch (state) {
        case PW_STREAM_STATE_ERROR:
            Util::Log("PipeWireStream: the stream of node %u failed: %s\n", self->mNodeId, error ? error : "");
            self->mState = PipeWireStream::State::Failed;
            break;
        case PW_STREAM_STATE_STREAMING:
            if (self->mState != PipeWireStream::State::SourceLost) {
                self->mState = PipeWireStream::State::Streaming;
            }
            break;
        case PW_STREAM_STATE_PAUSED:
            if (self->mState == PipeWireStream::State::Streaming) {
                self->mState = PipeWireStream::State::Paused;
            }
            break;
        default:
            break;
        }
    }

    static void ParamChanged(void* data, std::uint32_t id, const spa_pod* param) {
        if (id == SPA_PARAM_Format && param) {
            static_cast<PipeWireStream*>(data)->HandleFormat(param);
        }
    }

    static void AddBuffer(void* data, pw_buffer* buffer) { static_cast<PipeWireStream*>(data)->AddBuffer(buffer); }
    static void RemoveBuffer(void* data, pw_buffer* buffer) {
        static_cast<PipeWireStream*>(data)->RemoveBuffer(buffer);
    }

    static void Process(void* data) { static_cast<PipeWireStream*>(data)->ProcessNewest(); }

    static void GlobalRemoved(void* data, std::uint32_t id) {
        auto* self = static_cast<PipeWireStream*>(data);
        if (id == self->mNodeId) {
            Util::Log("PipeWireStream: node %u went away\n", id);
            self->mState = PipeWireStream::State::SourceLost;
        }
    }

    static const pw_stream_events& StreamEvents() {
        static const pw_stream_events events = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.state_changed = &StateChanged;
            e.param_changed = &ParamChanged;
            e.add_buffer = &AddBuffer;
            e.remove_buffer = &RemoveBuffer;
            e.process = &Process;
            return e;
        }();
        return events;
    }

    static const pw_registry_events& RegistryEvents() {
        static const pw_registry_events events = [] {
            pw_registry_events e{};
            e.version = PW_VERSION_REGISTRY_EVENTS;
            e.global_remove = &GlobalRemoved;
            return e;
        }();
        return events;
    }
};

PipeWireStream::PipeWireStream(std::shared_ptr<PipeWireConnection> connection, std::uint32_t nodeId)
    : mConnection(std::move(connection)), mNodeId(nodeId) {}

PipeWireStream::~PipeWireStream() {
    PipeWireConnection::Lock lock(*mConnection);
    if (mReturn) {
        mReturn->Detach();
    }
    {
        // Frames still held elsewhere keep their mappings; they just no longer go back.
        std::shared_ptr<Delivered> ready, front;
        std::shared_ptr<Graphics::PixelBuffer> frontFrame;
        {
            std::lock_guard<std::mutex> frames(mFrameMutex);
            ready = std::move(mReady);
            front = std::move(mFront);
            frontFrame = std::move(mFrontFrame);
        }
    }
    if (mStream) {
        // Disconnecting removes the buffers while this object still listens.
        pw_stream_disconnect(mStream);
        spa_hook_remove(mStreamListener.get());
        pw_stream_destroy(mStream);
    }
    for (auto& record : mRecords) {
        record->removed = true;
    }
    mRecords.clear();
    if (mRegistry) {
        spa_hook_remove(mRegistryListener.get());
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(mRegistry));
    }
}

void PipeWireStream::SetMaxFrameRate(std::uint32_t numerator, std::uint32_t denominator) {
    mMaxRateNumerator = numerator;
    mMaxRateDenominator = denominator > 0 ? denominator : 1;
}

bool PipeWireStream::Connect() {
    PipeWireConnection::Lock lock(*mConnection);
    if (mStream) {
        return true;
    }
    if (!mConnection->Core() || mConnection->IsBroken()) {
        mState = State::Failed;
        return false;
    }
    mRegistry = pw_core_get_registry(mConnection->Core(), PW_VERSION_REGISTRY, 0);
    if (mRegistry) {
        mRegistryListener = std::make_unique<spa_hook>();
        std::memset(mRegistryListener.get(), 0, sizeof(spa_hook));
        pw_registry_add_listener(mRegistry, mRegistryListener.get(), &PipeWireStreamCallbacks::RegistryEvents(), this);
    }
    mStream = pw_stream_new(mConnection->Core(), "corvane-screen-capture",
                            pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                              PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    if (!mStream) {
        Util::Log("PipeWireStream: unable to create a stream for node %u\n", mNodeId);
        mState = State::Failed;
        return false;
    }
    mReturn = std::make_shared<BufferReturn>(mConnection, mStream);
    mStreamListener = std::make_unique<spa_hook>();
    std::memset(mStreamListener.get(), 0, sizeof(spa_hook));
    pw_stream_add_listener(mStream, mStreamListener.get(), &PipeWireStreamCallbacks::StreamEvents(), this);

    std::uint8_t storage[2048];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
    const spa_fraction maxRate = SPA_FRACTION(mMaxRateNumerator, mMaxRateDenominator);
    // With a limit, the first format asks for it; the second, without one, still links a producer
    // that cannot honour it.
    const spa_pod* params[2];
    std::uint32_t count = 0;
    if (mMaxRateNumerator > 0) {
        params[count++] = VideoFormat(builder, &maxRate);
    }
    params[count++] = VideoFormat(builder, nullptr);
    // The stream maps the buffers itself (AddBuffer), so that a frame can outlive them.
    const int result =
        pw_stream_connect(mStream, PW_DIRECTION_INPUT, mNodeId, PW_STREAM_FLAG_AUTOCONNECT, params, count);
    if (result < 0) {
        Util::Log("PipeWireStream: unable to connect to node %u: %s\n", mNodeId, std::strerror(-result));
        mState = State::Failed;
        return false;
    }
    return true;
}

void PipeWireStream::HandleFormat(const spa_pod* param) {
    spa_video_info_raw info{};
    std::uint32_t mediaType = 0, mediaSubtype = 0;
    if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video ||
        mediaSubtype != SPA_MEDIA_SUBTYPE_raw || spa_format_video_raw_parse(param, &info) < 0) {
        return;
    }
    mPixelFormat = PixelFormatOf(info.format);
    mWidth = static_cast<int>(info.size.width);
    mHeight = static_cast<int>(info.size.height);
    mNegotiatedMaxRate = info.max_framerate.denom > 0 ? static_cast<double>(info.max_framerate.num) /
                                                            static_cast<double>(info.max_framerate.denom)
                                                      : 0.0;
    Util::Log("PipeWireStream: node %u sends %ux%u, at most %.1f frames a second\n", mNodeId, info.size.width,
              info.size.height, mNegotiatedMaxRate.load());

    std::uint8_t storage[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
    const spa_pod* params[2];
    // The consumer holds up to two (the newest and the one it analyses), the producer fills one,
    // and on a busy machine some wait to go back to it: enough that it does not wait for one.
    params[0] = static_cast<const spa_pod*>(
        spa_pod_builder_add_object(&builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
                                   SPA_POD_CHOICE_RANGE_Int(6, 4, 8), SPA_PARAM_BUFFERS_dataType,
                                   SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
    params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
        SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))));
    pw_stream_update_params(mStream, params, 2);
}

void PipeWireStream::AddBuffer(pw_buffer* buffer) {
    auto record = std::make_shared<BufferRecord>();
    record->buffer = buffer;
    const spa_data& data = buffer->buffer->datas[0];
    if (buffer->buffer->n_datas > 0 && data.maxsize > 0) {
        if (data.type == SPA_DATA_MemFd && data.fd >= 0) {
            record->memory = MappedMemory::Map(static_cast<int>(data.fd), data.mapoffset, data.maxsize);
        } else if (data.type == SPA_DATA_MemPtr && data.data) {
            record->memory = MappedMemory::MapAgain(data.data, data.maxsize);
        }
    }
    if (!record->memory) {
        Util::Log("PipeWireStream: node %u offers a buffer that cannot be mapped (type %u): its frames are skipped\n",
                  mNodeId, buffer->buffer->n_datas > 0 ? data.type : 0u);
    }
    buffer->user_data = record.get();
    mRecords.push_back(std::move(record));
    ++mBufferCount;
}

void PipeWireStream::RemoveBuffer(pw_buffer* buffer) {
    auto* record = static_cast<BufferRecord*>(buffer->user_data);
    buffer->user_data = nullptr;
    const auto found =
        std::find_if(mRecords.begin(), mRecords.end(), [record](const auto& kept) { return kept.get() == record; });
    if (found != mRecords.end()) {
        (*found)->removed = true;
        mRecords.erase(found);
        --mBufferCount;
    }
}

void PipeWireStream::SetZone(const Util::TRect<int>& zone) {
    std::lock_guard<std::mutex> lock(mFrameMutex);
    mZone = zone;
}

PipeWireStream::State PipeWireStream::GetState() const {
    return mConnection->IsBroken() ? State::Failed : mState.load();
}

void PipeWireStream::GetVideoSize(int& width, int& height) const {
    width = mWidth;
    height = mHeight;
}

std::shared_ptr<PipeWireStream::Delivered> PipeWireStream::Accept(pw_buffer* buffer) {
    auto* record = static_cast<BufferRecord*>(buffer->user_data);
    if (!record || !record->memory || buffer->buffer->n_datas == 0) {
        return nullptr;
    }
    const spa_data& data = buffer->buffer->datas[0];
    const auto* header = static_cast<const spa_meta_header*>(
        spa_buffer_find_meta_data(buffer->buffer, SPA_META_Header, sizeof(spa_meta_header)));
    const int width = mWidth;
    const int height = mHeight;
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(width) * 4;
    const std::uint64_t stride = data.chunk->stride > 0 ? static_cast<std::uint64_t>(data.chunk->stride) : rowBytes;
    const bool usable =
        data.chunk->size > 0 && !(data.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) &&
        !(header && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED)) && width > 0 && height > 0 &&
        stride >= rowBytes &&
        static_cast<std::uint64_t>(data.chunk->offset) + stride * (height - 1) + rowBytes <= record->memory->Size();
    if (!usable) {
        return nullptr;
    }
    // The stream's own reference to the record: the Delivered keeps it after a removal.
    const auto kept =
        std::find_if(mRecords.begin(), mRecords.end(), [record](const auto& item) { return item.get() == record; });
    if (kept == mRecords.end()) {
        return nullptr;
    }
    auto delivered = std::make_shared<Delivered>(*kept, mReturn);
    delivered->pixels = record->memory->Data() + data.chunk->offset;
    delivered->stride = static_cast<std::uint32_t>(stride);
    delivered->width = width;
    delivered->height = height;
    delivered->format = mPixelFormat;
    delivered->info.producerTimeNs = header ? header->pts : -1;
    return delivered;
}

void PipeWireStream::ProcessNewest() {
    const std::int64_t cpuStart = NowNs(CLOCK_THREAD_CPUTIME_ID);
    // Only the newest buffer counts: older ones go straight back to the producer.
    pw_buffer* newest = nullptr;
    while (pw_buffer* buffer = pw_stream_dequeue_buffer(mStream)) {
        if (newest) {
            pw_stream_queue_buffer(mStream, newest);
        }
        newest = buffer;
    }
    if (!newest) {
        return;
    }
    if (mBufferCount != mLoggedBufferCount) {
        mLoggedBufferCount = mBufferCount;
        Util::Log("PipeWireStream: node %u shares %d buffers with its producer\n", mNodeId, mLoggedBufferCount);
    }
    std::shared_ptr<Delivered> delivered = Accept(newest);
    if (!delivered) {
        pw_stream_queue_buffer(mStream, newest);
        return;
    }
    delivered->info.readyTimeNs = NowNs(CLOCK_MONOTONIC);
    std::shared_ptr<Delivered> superseded;  // goes back to the producer after the frame lock
    std::shared_ptr<const std::function<void()>> listener;
    {
        std::lock_guard<std::mutex> lock(mFrameMutex);
        delivered->info.sequence = ++mSequence;
        superseded = std::move(mReady);
        mReady = std::move(delivered);
        listener = mFrameListener;
    }
    superseded.reset();
    ++mFramesDelivered;
    mDeliveryCpuNs += NowNs(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
    if (listener) {
        (*listener)();
    }
}

std::shared_ptr<Graphics::PixelBuffer> PipeWireStream::Cut(const std::shared_ptr<Delivered>& delivered,
                                                           const Util::TRect<int>& zone) const {
    Util::TRect<int> crop{0, 0, delivered->width, delivered->height};
    if (zone.Width() > 0 && zone.Height() > 0) {
        const Util::TRect<int> clamped{
            std::clamp(zone.x1, 0, delivered->width), std::clamp(zone.y1, 0, delivered->height),
            std::clamp(zone.x2, 0, delivered->width), std::clamp(zone.y2, 0, delivered->height)};
        if (clamped.Width() > 0 && clamped.Height() > 0) {
            crop = clamped;
        }
    }
    const std::uint8_t* origin = delivered->pixels + static_cast<std::size_t>(crop.y1) * delivered->stride +
                                 static_cast<std::size_t>(crop.x1) * 4;
    // The memory is mapped read-only, and no consumer writes into a captured frame.
    return Graphics::PixelBuffer::Wrap(const_cast<std::uint8_t*>(origin), crop.Width(), crop.Height(),
                                       delivered->stride, delivered->format, [delivered] {});
}

void PipeWireStream::SetFrameListener(std::shared_ptr<const std::function<void()>> listener) {
    std::lock_guard<std::mutex> lock(mFrameMutex);
    mFrameListener = std::move(listener);
}

std::shared_ptr<Graphics::PixelBuffer> PipeWireStream::TakeNewestFrame(FrameInfo* info) {
    // Declared before the lock, so that they let go of their buffers after it (the loop thread
    // takes the frame lock inside the loop lock that giving a buffer back needs).
    std::shared_ptr<Delivered> previous;
    std::shared_ptr<Graphics::PixelBuffer> previousFrame;
    std::lock_guard<std::mutex> lock(mFrameMutex);
    if (mReady) {
        previous = std::move(mFront);
        previousFrame = std::move(mFrontFrame);
        mFront = std::move(mReady);
    }
    if (!mFront) {
        return nullptr;
    }
    if (!mFrontFrame || !(mFrontZone == mZone)) {
        if (!previousFrame) {
            previousFrame = std::move(mFrontFrame);
        }
        mFrontFrame = Cut(mFront, mZone);
        mFrontZone = mZone;
    }
    if (info) {
        *info = mFront->info;
    }
    return mFrontFrame;
}

}  // namespace ScreenCapture
