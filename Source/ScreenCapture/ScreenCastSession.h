#pragma once

#include "Source/ScreenCapture/ScreenCastPortal.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ScreenCapture {

class PipeWireConnection;

// The screen cast that the capture methods of every display share: one portal session (one
// permission dialog for all monitors) and one connection to its PipeWire remote. Asking again is
// possible after a refusal, a failure or the end of the session.
class ScreenCastSession {
public:
    struct Options {
        std::string busAddress;  // empty: the session bus of the environment
        // The kept restore token, and where a new one goes (called on the capturing thread).
        std::function<std::string()> loadRestoreToken;
        std::function<void(const std::string&)> saveRestoreToken;
    };

    enum class State {
        Idle,          // not asked yet
        Asking,        // the session is being set up
        AwaitingUser,  // the portal is asking the user which monitors to share
        Granted,
        Refused,  // the user said no
        Failed,   // no portal, no remote, or another failure
        Closed,   // the desktop or the user ended the cast
    };

    explicit ScreenCastSession(Options options);
    ~ScreenCastSession();
    ScreenCastSession(const ScreenCastSession&) = delete;
    ScreenCastSession& operator=(const ScreenCastSession&) = delete;

    // The process's session for these options while anyone holds it (the options of the first
    // caller count).
    static std::shared_ptr<ScreenCastSession> Shared(const Options& options);

    // Asks the portal unless a request runs or the cast is granted.
    void Request();
    // Waits at most `timeout` until the portal is past setting up the session; false on timeout.
    // Once a wait of the current request timed out, the next ones answer at once: the displays'
    // methods do not each hold their caller for the whole time-out.
    bool WaitUntilAsked(std::chrono::milliseconds timeout);
    // Waits at most `timeout` for the portal's answer (the user's choice); false on timeout, and at
    // once after a timed-out wait of the same request.
    bool WaitForAnswer(std::chrono::milliseconds timeout);

    State GetState() const;
    // Counts the requests: an outcome belongs to the request of this number.
    std::uint64_t Generation() const;
    std::string Message() const;
    std::shared_ptr<PipeWireConnection> Connection() const;
    std::vector<ScreenCastStreamInfo> Streams() const;
    // Hands a restore token received since the last call to the options' store.
    void PersistRestoreToken();

private:
    void OnFinished(ScreenCastResult result);
    void OnClosed(std::uint64_t generation);
    template <typename Done>
    bool WaitUnlessOverdue(std::chrono::milliseconds timeout, Done done);

    Options mOptions;
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    State mState = State::Idle;
    std::uint64_t mGeneration = 0;
    std::uint64_t mOverdueGeneration = 0;  // the request that a wait already gave up on
    std::string mMessage;
    std::shared_ptr<PipeWireConnection> mConnection;
    std::vector<ScreenCastStreamInfo> mStreams;
    std::string mNewRestoreToken;
    std::unique_ptr<ScreenCastPortal> mPortal;
};

}  // namespace ScreenCapture
