#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QThread;

namespace ScreenCapture {

class ScreenCastPortalWorker;

// One stream of a granted screen cast: a monitor as the portal describes it.
struct ScreenCastStreamInfo {
    std::uint32_t nodeId = 0;  // the PipeWire node on the portal's remote
    bool hasPosition = false;  // position and size in the compositor's logical coordinates
    int x = 0;
    int y = 0;
    bool hasSize = false;
    int width = 0;
    int height = 0;
};

// How the portal answered the request to share the monitors.
struct ScreenCastResult {
    enum class Outcome { Granted, Refused, Failed };
    Outcome outcome = Outcome::Failed;
    std::string message;  // why, for Refused and Failed
    int pipeWireFd = -1;  // Granted: the PipeWire remote, owned by the receiver
    std::vector<ScreenCastStreamInfo> streams;
    std::string restoreToken;  // Granted: lets the next session skip the permission dialog (may be empty)
};

// The desktop portal's ScreenCast interface (org.freedesktop.portal.ScreenCast over the session bus):
// creates a session, selects every monitor (several allowed, cursor hidden, permission kept until
// revoked, the previous restore token offered), starts it (where the desktop may ask the user) and
// opens the PipeWire remote. The exchange runs on its own thread "CastPortal" with its own bus
// connection; the handlers are called there. A Qt application object must exist.
class ScreenCastPortal {
public:
    struct Options {
        std::string busAddress;    // empty: the session bus of the environment
        std::string restoreToken;  // from the previous grant, may be empty
    };
    struct Handlers {
        std::function<void()> sourcesSelected;           // the portal is now asking the user
        std::function<void(ScreenCastResult)> finished;  // once per Open
        std::function<void()> closed;                    // the session was ended by the desktop or the user
    };

    ScreenCastPortal(Options options, Handlers handlers);
    // Closes the session (when one was created) and stops the thread.
    ~ScreenCastPortal();
    ScreenCastPortal(const ScreenCastPortal&) = delete;
    ScreenCastPortal& operator=(const ScreenCastPortal&) = delete;

    // Starts the exchange; answers at once.
    void Open();

private:
    std::function<void(ScreenCastResult)> mFinished;  // for an Open that cannot start at all
    std::unique_ptr<QThread> mThread;
    ScreenCastPortalWorker* mWorker = nullptr;  // lives on the thread, deleted by it
};

}  // namespace ScreenCapture
