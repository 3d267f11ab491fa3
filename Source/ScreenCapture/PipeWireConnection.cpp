#include "Source/ScreenCapture/PipeWireConnection.h"

#include "Source/Platform/Log.h"

#include <pipewire/pipewire.h>

#include <unistd.h>

#include <cstring>
#include <mutex>

namespace ScreenCapture {

void EnsurePipeWireInitialised() {
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

std::shared_ptr<PipeWireConnection> PipeWireConnection::Open(int fd) {
    EnsurePipeWireInitialised();
    std::shared_ptr<PipeWireConnection> connection(new PipeWireConnection());
    connection->mLoop = pw_thread_loop_new("PWCaptureLoop", nullptr);
    if (!connection->mLoop) {
        Util::Log("PipeWireConnection: unable to create the loop thread\n");
        close(fd);
        return nullptr;
    }
    connection->mContext = pw_context_new(pw_thread_loop_get_loop(connection->mLoop), nullptr, 0);
    if (!connection->mContext) {
        Util::Log("PipeWireConnection: unable to create a context\n");
        close(fd);
        return nullptr;
    }
    if (pw_thread_loop_start(connection->mLoop) < 0) {
        Util::Log("PipeWireConnection: unable to start the loop thread\n");
        close(fd);
        return nullptr;
    }
    Lock lock(*connection);
    connection->mCore = pw_context_connect_fd(connection->mContext, fd, nullptr, 0);
    if (!connection->mCore) {
        Util::Log("PipeWireConnection: unable to connect to the PipeWire remote: %s\n", std::strerror(errno));
        return nullptr;
    }
    static const pw_core_events events = [] {
        pw_core_events e{};
        e.version = PW_VERSION_CORE_EVENTS;
        e.error = &PipeWireConnection::OnCoreError;
        return e;
    }();
    connection->mCoreListener = std::make_unique<spa_hook>();
    std::memset(connection->mCoreListener.get(), 0, sizeof(spa_hook));
    pw_core_add_listener(connection->mCore, connection->mCoreListener.get(), &events, connection.get());
    return connection;
}

PipeWireConnection::~PipeWireConnection() {
    if (mLoop) {
        pw_thread_loop_stop(mLoop);
    }
    if (mCoreListener) {
        spa_hook_remove(mCoreListener.get());
    }
    if (mCore) {
        pw_core_disconnect(mCore);
    }
    if (mContext) {
        pw_context_destroy(mContext);
    }
    if (mLoop) {
        pw_thread_loop_destroy(mLoop);
    }
}

void PipeWireConnection::OnCoreError(void* data, std::uint32_t id, int /*seq*/, int res, const char* message) {
    auto* self = static_cast<PipeWireConnection*>(data);
    if (id == PW_ID_CORE) {
        Util::Log("PipeWireConnection: the PipeWire remote reported an error: %s (%s)\n", message ? message : "",
                  std::strerror(-res));
        self->mBroken = true;
    }
}

PipeWireConnection::Lock::Lock(const PipeWireConnection& connection) : mLoop(connection.mLoop) {
    pw_thread_loop_lock(mLoop);
}

PipeWireConnection::Lock::~Lock() {
    pw_thread_loop_unlock(mLoop);
}

}  // namespace ScreenCapture
