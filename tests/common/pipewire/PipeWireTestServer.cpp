#include "PipeWireTestServer.h"

#include "../sim/ChildProcess.h"
#include "tests/common/wait/Eventually.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace corvane::test {
namespace {

const char* const kConfig = R"(context.properties = {
    core.daemon = true
    core.name = pipewire-0
    support.dbus = false
}
context.spa-libs = {
    support.* = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-client-device }
    { name = libpipewire-module-access }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
]
context.objects = [
    { factory = spa-node-factory
      args = { factory.name = support.node.driver node.name = Dummy-Driver priority.driver = 20000 } }
]
)";

std::int64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

class LoopLock {
public:
    explicit LoopLock(pw_thread_loop* loop) : mLoop(loop) { pw_thread_loop_lock(mLoop); }
    ~LoopLock() { pw_thread_loop_unlock(mLoop); }

private:
    pw_thread_loop* mLoop;
};

}  // namespace

// The session manager's part: links each video input stream to the node it names as its target.
struct PipeWireTestServer::Linker {
    struct Candidate {
        Linker* linker = nullptr;
        std::uint32_t id = 0;
        pw_proxy* proxy = nullptr;
        spa_hook listener{};
        bool linked = false;
    };

    pw_core* core = nullptr;
    pw_registry* registry = nullptr;
    spa_hook registryListener{};
    std::map<std::uint32_t, std::unique_ptr<Candidate>> candidates;
    std::vector<pw_proxy*> links;
    std::atomic<int> linksMade{0};

    static void NodeInfo(void* data, const pw_node_info* info)
    {
        auto* candidate = static_cast<Candidate*>(data);
        if (candidate->linked || !info->props) {
            return;
        }
        const char* target = spa_dict_lookup(info->props, "target.object");
        if (!target) {
            target = spa_dict_lookup(info->props, PW_KEY_NODE_TARGET);
        }
        if (!target) {
            return;
        }
        candidate->linked = true;
        pw_properties* props = pw_properties_new(PW_KEY_LINK_OUTPUT_NODE, target, nullptr);
        pw_properties_setf(props, PW_KEY_LINK_INPUT_NODE, "%u", candidate->id);
        auto* link = static_cast<pw_proxy*>(pw_core_create_object(candidate->linker->core, "link-factory",
                                                                   PW_TYPE_INTERFACE_Link, PW_VERSION_LINK,
                                                                   &props->dict, 0));
        pw_properties_free(props);
        if (link) {
            candidate->linker->links.push_back(link);
            ++candidate->linker->linksMade;
        }
    }

    static void Global(void* data, std::uint32_t id, std::uint32_t /*permissions*/, const char* type,
                       std::uint32_t /*version*/, const spa_dict* props)
    {
        auto* linker = static_cast<Linker*>(data);
        if (std::strcmp(type, PW_TYPE_INTERFACE_Node) != 0 || !props) {
            return;
        }
        const char* mediaClass = spa_dict_lookup(props, PW_KEY_MEDIA_CLASS);
        if (!mediaClass || std::strcmp(mediaClass, "Stream/Input/Video") != 0) {
            return;
        }
        auto candidate = std::make_unique<Candidate>();
        candidate->linker = linker;
        candidate->id = id;
        candidate->proxy =
            static_cast<pw_proxy*>(pw_registry_bind(linker->registry, id, PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, 0));
        static const pw_node_events events = [] {
            pw_node_events e{};
            e.version = PW_VERSION_NODE_EVENTS;
            e.info = &NodeInfo;
            return e;
        }();
        pw_node_add_listener(reinterpret_cast<pw_node*>(candidate->proxy), &candidate->listener, &events,
                             candidate.get());
        linker->candidates[id] = std::move(candidate);
    }

    static void GlobalRemove(void* data, std::uint32_t id)
    {
        auto* linker = static_cast<Linker*>(data);
        auto found = linker->candidates.find(id);
        if (found != linker->candidates.end()) {
            spa_hook_remove(&found->second->listener);
            pw_proxy_destroy(found->second->proxy);
            linker->candidates.erase(found);
        }
    }

    void Start(pw_core* onCore)
    {
        core = onCore;
        registry = pw_core_get_registry(core, PW_VERSION_REGISTRY, 0);
        static const pw_registry_events events = [] {
            pw_registry_events e{};
            e.version = PW_VERSION_REGISTRY_EVENTS;
            e.global = &Global;
            e.global_remove = &GlobalRemove;
            return e;
        }();
        pw_registry_add_listener(registry, &registryListener, &events, this);
    }

    void Stop()
    {
        for (auto& [id, candidate] : candidates) {
            spa_hook_remove(&candidate->listener);
            pw_proxy_destroy(candidate->proxy);
        }
        candidates.clear();
        for (pw_proxy* link : links) {
            pw_proxy_destroy(link);
        }
        links.clear();
        if (registry) {
            spa_hook_remove(&registryListener);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
            registry = nullptr;
        }
    }
};

struct TestVideoProducer::State {
    PipeWireTestServer* server = nullptr;
    VideoProducerOptions options;
    pw_stream* stream = nullptr;
    spa_hook listener{};
    spa_source* timer = nullptr;
    int width = 0;   // negotiated (loop thread)
    int height = 0;
    std::uint32_t format = SPA_VIDEO_FORMAT_BGRx;
    std::atomic<std::uint32_t> colour{0};
    std::mutex rectangleMutex;
    int rect[4] = {0, 0, 0, 0};
    std::uint32_t rectColour = 0;
    mutable std::mutex sentMutex;
    mutable std::condition_variable sentChanged;
    std::uint64_t sent = 0;
    std::array<std::atomic<std::int64_t>, 4096> stamps{};

    static std::uint32_t Word(std::uint32_t rgb, std::uint32_t format)
    {
        const std::uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        const std::uint32_t alpha = (format == SPA_VIDEO_FORMAT_BGRx || format == SPA_VIDEO_FORMAT_RGBx) ? 0x00 : 0xFF;
        if (format == SPA_VIDEO_FORMAT_RGBA || format == SPA_VIDEO_FORMAT_RGBx) {
            return (alpha << 24) | (b << 16) | (g << 8) | r;
        }
        return (alpha << 24) | (r << 16) | (g << 8) | b;
    }

    const spa_pod* FormatParam(spa_pod_builder& builder) const
    {
        spa_rectangle size = SPA_RECTANGLE(static_cast<std::uint32_t>(options.width), static_cast<std::uint32_t>(options.height));
        spa_fraction rate = SPA_FRACTION(static_cast<std::uint32_t>(options.framesPerSecond), 1);
        return static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
            SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
            SPA_FORMAT_VIDEO_format, SPA_POD_Id(options.format ? options.format : std::uint32_t{SPA_VIDEO_FORMAT_BGRx}),
            SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&size), SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&rate)));
    }

    static void OnTimer(void* data, std::uint64_t /*expirations*/)
    {
        pw_stream_trigger_process(static_cast<State*>(data)->stream);
    }

    static void OnStateChanged(void* data, pw_stream_state /*old*/, pw_stream_state state, const char* /*error*/)
    {
        auto* self = static_cast<State*>(data);
        pw_loop* loop = pw_thread_loop_get_loop(self->server->Loop());
        if (state == PW_STREAM_STATE_STREAMING) {
            timespec interval{0, 1000000000L / self->options.framesPerSecond};
            pw_loop_update_timer(loop, self->timer, &interval, &interval, false);
        } else {
            timespec off{0, 0};
            pw_loop_update_timer(loop, self->timer, &off, &off, false);
        }
        pw_thread_loop_signal(self->server->Loop(), false);
    }

    static void OnParamChanged(void* data, std::uint32_t id, const spa_pod* param)
    {
        auto* self = static_cast<State*>(data);
        if (id != SPA_PARAM_Format || !param) {
            return;
        }
        spa_video_info_raw info{};
        if (spa_format_video_raw_parse(param, &info) < 0) {
            return;
        }
        self->width = static_cast<int>(info.size.width);
        self->height = static_cast<int>(info.size.height);
        self->format = info.format;
        const int stride = self->width * 4;
        std::uint8_t storage[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
        const spa_pod* params[2];
        params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
            SPA_POD_CHOICE_RANGE_Int(4, 2, 8), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_size,
            SPA_POD_Int(stride * self->height), SPA_PARAM_BUFFERS_stride, SPA_POD_Int(stride)));
        params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
            SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))));
        pw_stream_update_params(self->stream, params, 2);
    }

    static void OnProcess(void* data)
    {
        auto* self = static_cast<State*>(data);
        pw_buffer* buffer = pw_stream_dequeue_buffer(self->stream);
        if (!buffer) {
            return;
        }
        spa_data& plane = buffer->buffer->datas[0];
        if (plane.data && self->width > 0) {
            const std::uint32_t stride = static_cast<std::uint32_t>(self->width) * 4;
            const std::uint32_t word = Word(self->colour.load(), self->format);
            int rect[4];
            std::uint32_t rectWord;
            {
                std::lock_guard<std::mutex> lock(self->rectangleMutex);
                std::copy(std::begin(self->rect), std::end(self->rect), rect);
                rectWord = Word(self->rectColour, self->format);
            }
            for (int y = 0; y < self->height; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(plane.data) + y * stride);
                std::fill(row, row + self->width, word);
                if (y >= rect[1] && y < rect[3]) {
                    std::fill(row + std::min(rect[0], self->width), row + std::min(rect[2], self->width), rectWord);
                }
            }
            plane.chunk->offset = 0;
            plane.chunk->size = stride * static_cast<std::uint32_t>(self->height);
            plane.chunk->stride = static_cast<std::int32_t>(stride);
            std::uint64_t number;
            {
                std::lock_guard<std::mutex> lock(self->sentMutex);
                number = ++self->sent;
            }
            const std::int64_t now = MonotonicNs();
            self->stamps[number % self->stamps.size()] = now;
            if (auto* header = static_cast<spa_meta_header*>(
                    spa_buffer_find_meta_data(buffer->buffer, SPA_META_Header, sizeof(spa_meta_header)))) {
                header->pts = now;
                header->flags = 0;
                header->seq = number;
                header->dts_offset = 0;
            }
            self->sentChanged.notify_all();
        }
        pw_stream_queue_buffer(self->stream, buffer);
    }
};

PipeWireTestServer::PipeWireTestServer() = default;

PipeWireTestServer::~PipeWireTestServer()
{
    if (mLoop) {
        {
            LoopLock lock(mLoop);
            if (linker_) {
                linker_->Stop();
            }
        }
        pw_thread_loop_stop(mLoop);
        if (mCore) {
            pw_core_disconnect(mCore);
        }
        if (mContext) {
            pw_context_destroy(mContext);
        }
        pw_thread_loop_destroy(mLoop);
    }
    KillDaemon();
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

bool PipeWireTestServer::Start()
{
    char pattern[] = "/tmp/corvane-pw-XXXXXX";
    if (!mkdtemp(pattern)) {
        return false;
    }
    folder_ = pattern;
    std::ofstream(folder_ + "/minimal.conf") << kConfig;
    const int log = ::open((folder_ + "/pipewire.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_ = ChildProcess::spawn({"env", "XDG_RUNTIME_DIR=" + folder_, "PIPEWIRE_RUNTIME_DIR=" + folder_,
                                "PIPEWIRE_DEBUG=1", "pipewire", "-c", folder_ + "/minimal.conf"},
                               -1, log);
    ::close(log);
    if (pid_ <= 0) {
        return false;
    }
    // Ready once the socket accepts a connection.
    int probe = -1;
    if (!Eventually([&] { return (probe = ConnectFd()) >= 0; }, std::chrono::seconds(5), std::chrono::milliseconds(5))) {
        return false;
    }
    ::close(probe);

    pw_init(nullptr, nullptr);
    mLoop = pw_thread_loop_new("pw-test-client", nullptr);
    mContext = pw_context_new(pw_thread_loop_get_loop(mLoop), nullptr, 0);
    pw_thread_loop_start(mLoop);
    LoopLock lock(mLoop);
    mCore = pw_context_connect_fd(mContext, ConnectFd(), nullptr, 0);
    if (!mCore) {
        return false;
    }
    linker_ = std::make_unique<Linker>();
    linker_->Start(mCore);
    return true;
}

void PipeWireTestServer::KillDaemon()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

int PipeWireTestServer::ConnectFd() const
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = folder_ + "/pipewire-0";
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string PipeWireTestServer::ServerOutput() const
{
    std::ifstream in(folder_ + "/pipewire.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int PipeWireTestServer::LinksMade() const
{
    return linker_ ? linker_->linksMade.load() : 0;
}

std::unique_ptr<TestVideoProducer> PipeWireTestServer::AddProducer(const VideoProducerOptions& options)
{
    auto state = std::make_unique<TestVideoProducer::State>();
    state->server = this;
    state->options = options;
    state->colour = options.colour;
    auto* raw = state.get();
    LoopLock lock(mLoop);
    raw->timer = pw_loop_add_timer(pw_thread_loop_get_loop(mLoop), &TestVideoProducer::State::OnTimer, raw);
    raw->stream = pw_stream_new(mCore, options.name.c_str(),
                                pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", PW_KEY_NODE_NAME,
                                                  options.name.c_str(), nullptr));
    static const pw_stream_events events = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = &TestVideoProducer::State::OnStateChanged;
        e.param_changed = &TestVideoProducer::State::OnParamChanged;
        e.process = &TestVideoProducer::State::OnProcess;
        return e;
    }();
    pw_stream_add_listener(raw->stream, &raw->listener, &events, raw);
    std::uint8_t storage[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
    const spa_pod* params[1] = {raw->FormatParam(builder)};
    pw_stream_connect(raw->stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                      static_cast<pw_stream_flags>(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS), params, 1);
    std::unique_ptr<TestVideoProducer> producer(new TestVideoProducer(std::move(state)));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (pw_stream_get_node_id(raw->stream) == SPA_ID_INVALID) {
        if (std::chrono::steady_clock::now() > deadline) {
            return nullptr;
        }
        timespec until{};
        pw_thread_loop_get_time(mLoop, &until, 100 * SPA_NSEC_PER_MSEC);
        pw_thread_loop_timed_wait_full(mLoop, &until);
    }
    producer->mNodeId = pw_stream_get_node_id(raw->stream);
    return producer;
}

TestVideoProducer::TestVideoProducer(std::unique_ptr<State> state) : mState(std::move(state)) {}

TestVideoProducer::~TestVideoProducer()
{
    LoopLock lock(mState->server->Loop());
    if (mState->timer) {
        pw_loop_destroy_source(pw_thread_loop_get_loop(mState->server->Loop()), mState->timer);
    }
    if (mState->stream) {
        spa_hook_remove(&mState->listener);
        pw_stream_destroy(mState->stream);
    }
}

void TestVideoProducer::SetColour(std::uint32_t rgb)
{
    mState->colour = rgb;
}

void TestVideoProducer::SetRectangle(int x1, int y1, int x2, int y2, std::uint32_t rgb)
{
    std::lock_guard<std::mutex> lock(mState->rectangleMutex);
    mState->rect[0] = x1;
    mState->rect[1] = y1;
    mState->rect[2] = x2;
    mState->rect[3] = y2;
    mState->rectColour = rgb;
}

std::uint64_t TestVideoProducer::FramesSent() const
{
    std::lock_guard<std::mutex> lock(mState->sentMutex);
    return mState->sent;
}

std::int64_t TestVideoProducer::StampOf(std::uint64_t frame) const
{
    return mState->stamps[frame % mState->stamps.size()];
}

bool TestVideoProducer::WaitForFrames(std::uint64_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(mState->sentMutex);
    return mState->sentChanged.wait_for(lock, timeout, [&] { return mState->sent >= count; });
}

void TestVideoProducer::ChangeFormat(int width, int height, std::uint32_t format)
{
    LoopLock lock(mState->server->Loop());
    mState->options.width = width;
    mState->options.height = height;
    mState->options.format = format;
    std::uint8_t storage[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
    const spa_pod* params[1] = {mState->FormatParam(builder)};
    pw_stream_update_params(mState->stream, params, 1);
}

}  // namespace corvane::test
