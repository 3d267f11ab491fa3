#include "Source/ScreenCapture/PipeWireStream.h"

#include "Source/Graphics/PixelBuffer.h"
#include "Source/Platform/Log.h"
#include "Source/ScreenCapture/PipeWireConnection.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <time.h>

#include <algorithm>
#include <cstring>

namespace ScreenCapture {
namespace {

std::int64_t NowNs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// How the four bytes of a source pixel map onto B, G, R, A.
struct Layout {
    bool swapRedBlue = false;  // R, G, B order in memory
    bool opaque = false;       // the fourth byte is padding
};

Layout LayoutOf(std::uint32_t format) {
    switch (format) {
    case SPA_VIDEO_FORMAT_BGRx:
        return {false, true};
    case SPA_VIDEO_FORMAT_RGBA:
        return {true, false};
    case SPA_VIDEO_FORMAT_RGBx:
        return {true, true};
    default:
        return {false, false};
    }
}

// Rewrites BGRx/RGBA/RGBx pixels of a buffer in place as BGRA.
void FixChannels(Graphics::PixelBuffer& buffer, Layout layout) {
    if (!layout.swapRedBlue && !layout.opaque) {
        return;
    }
    for (int y = 0; y < buffer.Height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(buffer.Row(y));
        for (int x = 0; x < buffer.Width(); ++x) {
            std::uint32_t word = row[x];
            if (layout.swapRedBlue) {
                word = (word & 0xFF00FF00u) | ((word & 0xFFu) << 16) | ((word >> 16) & 0xFFu);
            }
            if (layout.opaque) {
                word |= 0xFF000000u;
            }
            row[x] = word;
        }
    }
}

void CopyRows(const std::uint8_t* source, std::uint32_t stride, Graphics::PixelBuffer& target, Layout layout) {
    const std::size_t rowBytes = static_cast<std::size_t>(target.Width()) * 4;
    for (int y = 0; y < target.Height(); ++y) {
        std::memcpy(target.Row(y), source + static_cast<std::size_t>(y) * stride, rowBytes);
    }
    FixChannels(target, layout);
}

}  // namespace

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
    if (mStream) {
        spa_hook_remove(mStreamListener.get());
        pw_stream_destroy(mStream);
    }
    if (mRegistry) {
        spa_hook_remove(mRegistryListener.get());
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(mRegistry));
    }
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
    mStreamListener = std::make_unique<spa_hook>();
    std::memset(mStreamListener.get(), 0, sizeof(spa_hook));
    pw_stream_add_listener(mStream, mStreamListener.get(), &PipeWireStreamCallbacks::StreamEvents(), this);

    std::uint8_t storage[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
    spa_rectangle defaultSize = SPA_RECTANGLE(1920, 1080);
    spa_rectangle minSize = SPA_RECTANGLE(1, 1);
    spa_rectangle maxSize = SPA_RECTANGLE(16384, 16384);
    spa_fraction defaultRate = SPA_FRACTION(60, 1);
    spa_fraction minRate = SPA_FRACTION(0, 1);
    spa_fraction maxRate = SPA_FRACTION(1000, 1);
    const spa_pod* params[1];
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_BGRx,
                               SPA_VIDEO_FORMAT_RGBA, SPA_VIDEO_FORMAT_RGBx),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&defaultSize, &minSize, &maxSize),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&defaultRate, &minRate, &maxRate),
        // At most 60 frames a second: a faster monitor need not be converted more often.
        SPA_FORMAT_VIDEO_maxFramerate, SPA_POD_CHOICE_RANGE_Fraction(&defaultRate, &minRate, &defaultRate)));
    const int result = pw_stream_connect(
        mStream, PW_DIRECTION_INPUT, mNodeId,
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), params, 1);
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
    mVideoFormat = info.format;
    mWidth = static_cast<int>(info.size.width);
    mHeight = static_cast<int>(info.size.height);

    std::uint8_t storage[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
    const spa_pod* params[2];
    params[0] = static_cast<const spa_pod*>(
        spa_pod_builder_add_object(&builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
                                   SPA_POD_CHOICE_RANGE_Int(4, 2, 8), SPA_PARAM_BUFFERS_dataType,
                                   SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
    params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
        SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))));
    pw_stream_update_params(mStream, params, 2);
}

void PipeWireStream::SetRequest(const Util::TRect<int>& zone, bool downsize) {
    std::lock_guard<std::mutex> lock(mRequestMutex);
    mRequest.zone = zone;
    mRequest.downsize = downsize;
}

PipeWireStream::State PipeWireStream::GetState() const {
    return mConnection->IsBroken() ? State::Failed : mState.load();
}

void PipeWireStream::GetVideoSize(int& width, int& height) const {
    width = mWidth;
    height = mHeight;
}

void PipeWireStream::ProcessNewest() {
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
    const std::int64_t cpuStart = NowNs(CLOCK_THREAD_CPUTIME_ID);
    spa_buffer* buffer = newest->buffer;
    const spa_data& data = buffer->datas[0];
    const auto* header = static_cast<const spa_meta_header*>(
        spa_buffer_find_meta_data(buffer, SPA_META_Header, sizeof(spa_meta_header)));
    const int height = mHeight;
    const std::uint32_t stride = data.chunk->stride > 0 ? static_cast<std::uint32_t>(data.chunk->stride)
                                                        : static_cast<std::uint32_t>(mWidth) * 4;
    const bool usable =
        data.data && data.chunk->size > 0 && !(data.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) &&
        !(header && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED)) && height > 0 &&
        stride >= static_cast<std::uint32_t>(mWidth) * 4 &&
        static_cast<std::uint64_t>(data.chunk->offset) + static_cast<std::uint64_t>(stride) * height <= data.maxsize;
    if (usable) {
        Slot& slot = mSlots[mWriteSlot];
        const auto* pixels = static_cast<const std::uint8_t*>(data.data) + data.chunk->offset;
        if (Convert(pixels, stride, slot)) {
            slot.info.producerTimeNs = header ? header->pts : -1;
            Publish(slot);
        }
    }
    pw_stream_queue_buffer(mStream, newest);
    if (usable) {
        mConversionCpuNs += NowNs(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
    }
}

bool PipeWireStream::Convert(const std::uint8_t* data, std::uint32_t stride, Slot& slot) {
    Request request;
    {
        std::lock_guard<std::mutex> lock(mRequestMutex);
        request = mRequest;
    }
    const int width = mWidth;
    const int height = mHeight;
    Util::TRect<int> crop{0, 0, width, height};
    if (request.zone.Width() > 0 && request.zone.Height() > 0) {
        const Util::TRect<int> clamped{std::clamp(request.zone.x1, 0, width), std::clamp(request.zone.y1, 0, height),
                                       std::clamp(request.zone.x2, 0, width), std::clamp(request.zone.y2, 0, height)};
        if (clamped.Width() > 0 && clamped.Height() > 0) {
            crop = clamped;
        }
    }
    const int cropWidth = crop.Width();
    const int cropHeight = crop.Height();
    int targetWidth = cropWidth;
    int targetHeight = cropHeight;
    if (request.downsize) {
        FrameDownsizer::TargetSize(cropWidth, cropHeight, targetWidth, targetHeight);
    }
    const std::uint8_t* origin =
        data + static_cast<std::size_t>(crop.y1) * stride + static_cast<std::size_t>(crop.x1) * 4;
    const Layout layout = LayoutOf(mVideoFormat);
    if (targetWidth != cropWidth || targetHeight != cropHeight) {
        auto scaled = slot.downsizer.Downsize(origin, cropWidth, cropHeight, stride, targetWidth, targetHeight);
        if (!scaled) {
            return false;
        }
        FixChannels(*scaled, layout);
        slot.frame = std::move(scaled);
        return true;
    }
    if (!slot.fullSize || slot.fullSize->Width() != cropWidth || slot.fullSize->Height() != cropHeight) {
        slot.fullSize = Graphics::PixelBuffer::Create(cropWidth, cropHeight, Graphics::PixelFormat::BGRA);
    }
    CopyRows(origin, stride, *slot.fullSize, layout);
    slot.frame = slot.fullSize;
    return true;
}

void PipeWireStream::Publish(Slot& slot) {
    slot.info.readyTimeNs = NowNs(CLOCK_MONOTONIC);
    std::shared_ptr<const std::function<void()>> listener;
    {
        std::lock_guard<std::mutex> lock(mSwapMutex);
        slot.info.sequence = ++mSequence;
        std::swap(mWriteSlot, mReadySlot);
        mReadyIsNew = true;
        ++mFramesConverted;
        listener = mFrameListener;
    }
    if (listener) {
        (*listener)();
    }
}

void PipeWireStream::SetFrameListener(std::shared_ptr<const std::function<void()>> listener) {
    std::lock_guard<std::mutex> lock(mSwapMutex);
    mFrameListener = std::move(listener);
}

std::shared_ptr<Graphics::PixelBuffer> PipeWireStream::TakeNewestFrame(FrameInfo* info) {
    std::lock_guard<std::mutex> lock(mSwapMutex);
    if (mReadyIsNew) {
        std::swap(mFrontSlot, mReadySlot);
        mReadyIsNew = false;
    }
    const Slot& front = mSlots[mFrontSlot];
    if (info) {
        *info = front.info;
    }
    return front.frame;
}

}  // namespace ScreenCapture
