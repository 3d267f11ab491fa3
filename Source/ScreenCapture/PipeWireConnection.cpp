#include "Source/ScreenCapture/PipeWireConnection.h"

#include "Source/Platform/Log.h"

#include <pipewire/pipewire.h>

#include <unistd.h>

#include <cstring>
#include <mutex>


namespace ScreenCapture {

void EnsurePipeWireInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

std::shared_ptr<PipeWireConnection> PipeWireConnection::Open(int fd)
{
    EnsurePipeWireInitialised();
    std::shared_ptr<PipeWireConnection> connection(new PipeWireConnection());
    connection->loop_ = pw_thread_loop_new("PWCaptureLoop", nullptr);
    if (!connection->loop_) {
        Util::Log("PipeWireConnection: unable to create the loop thread\n");
        close(fd);
        return nullptr;
    }
    connection->context_ = pw_context_new(pw_thread_loop_get_loop(connection->loop_), nullptr, 0);
    if (!connection->context_) {
        Util::Log("PipeWireConnection: unable to create a context\n");
        close(fd);
        return nullptr;
    }
    if (pw_thread_loop_start(connection->loop_) < 0) {
        Util::Log("PipeWireConnection: unable to start the loop thread\n");
        close(fd);
        return nullptr;
    }
    Lock lock(*connection);
    connection->core_ = pw_context_connect_fd(connection->context_, fd, nullptr, 0);
    if (!connection->core_) {
        Util::Log("PipeWireConnection: unable to connect to the PipeWire remote: %s\n", std::strerror(errno));
        return nullptr;
    }
    static const pw_core_events events = [] {
        pw_core_events e{};
        e.version = PW_VERSION_CORE_EVENTS;
        e.error = &PipeWireConnection::OnCoreError;
        return e;
    }();
    connection->coreListener_ = std::make_unique<spa_hook>();
    std::memset(connection->coreListener_.get(), 0, sizeof(spa_hook));
    pw_core_add_listener(connection->core_, connection->coreListener_.get(), &events, connection.get());
    return connection;
}

PipeWireConnection::~PipeWireConnection()
{
    if (loop_) {
        pw_thread_loop_stop(loop_);
    }
    if (coreListener_) {
        spa_hook_remove(coreListener_.get());
    }
    if (core_) {
        pw_core_disconnect(core_);
    }
    if (context_) {
        pw_context_destroy(context_);
    }
    if (loop_) {
        pw_thread_loop_destroy(loop_);
    }
}

void PipeWireConnection::OnCoreError(void* data, std::uint32_t id, int /*seq*/, int res, const char* message)
{
    auto* self = static_cast<PipeWireConnection*>(data);
    if (id == PW_ID_CORE) {
        Util::Log("PipeWireConnection: the PipeWire remote reported an error: %s (%s)\n", message ? message : "",
               std::strerror(-res));
        self->broken_ = true;
    }
}

PipeWireConnection::Lock::Lock(const PipeWireConnection& connection) : loop_(connection.loop_)
{
    pw_thread_loop_lock(loop_);
}

PipeWireConnection::Lock::~Lock()
{
    pw_thread_loop_unlock(loop_);
}

}  // namespace ScreenCapture
