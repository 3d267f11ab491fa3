#include "Source/ScreenCapture/ScreenCastSession.h"

#include "Source/ScreenCapture/PipeWireConnection.h"

namespace ScreenCapture {

ScreenCastSession::ScreenCastSession(Options options) : mOptions(std::move(options)) {}

ScreenCastSession::~ScreenCastSession() {
    std::unique_ptr<ScreenCastPortal> portal;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        portal = std::move(mPortal);
    }
    // Joins the portal thread, whose handlers take the lock.
    portal.reset();
}

std::shared_ptr<ScreenCastSession> ScreenCastSession::Shared(const Options& options) {
    static std::mutex mutex;
    static std::weak_ptr<ScreenCastSession> shared;
    std::lock_guard<std::mutex> lock(mutex);
    auto session = shared.lock();
    if (!session) {
        session = std::make_shared<ScreenCastSession>(options);
        shared = session;
    }
    return session;
}

void ScreenCastSession::Request() {
    std::unique_ptr<ScreenCastPortal> previous;
    std::uint64_t generation;
    std::string token = mOptions.loadRestoreToken ? mOptions.loadRestoreToken() : std::string();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mState == State::Asking || mState == State::AwaitingUser || mState == State::Granted) {
            return;
        }
        previous = std::move(mPortal);
        mConnection.reset();
        mStreams.clear();
        mMessage.clear();
        generation = ++mGeneration;
        mState = State::Asking;
    }
    previous.reset();
    ScreenCastPortal::Handlers handlers;
    handlers.sourcesSelected = [this, generation] {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mGeneration == generation && mState == State::Asking) {
            mState = State::AwaitingUser;
            mChanged.notify_all();
        }
    };
    handlers.finished = [this](ScreenCastResult result) { OnFinished(std::move(result)); };
    handlers.closed = [this, generation] { OnClosed(generation); };
    auto portal =
        std::make_unique<ScreenCastPortal>(ScreenCastPortal::Options{mOptions.busAddress, token}, std::move(handlers));
    ScreenCastPortal* raw = portal.get();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mPortal = std::move(portal);
    }
    raw->Open();
}

void ScreenCastSession::OnFinished(ScreenCastResult result) {
    std::shared_ptr<PipeWireConnection> connection;
    if (result.outcome == ScreenCastResult::Outcome::Granted) {
        connection = PipeWireConnection::Open(result.pipeWireFd);
        if (!connection) {
            result.outcome = ScreenCastResult::Outcome::Failed;
            result.message = "the PipeWire remote of the screen cast does not answer";
        }
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mMessage = result.message;
    switch (result.outcome) {
    case ScreenCastResult::Outcome::Granted:
        mConnection = std::move(connection);
        mStreams = std::move(result.streams);
        if (!result.restoreToken.empty()) {
            mNewRestoreToken = result.restoreToken;
        }
        mState = State::Granted;
        break;
    case ScreenCastResult::Outcome::Refused:
        mState = State::Refused;
        break;
    case ScreenCastResult::Outcome::Failed:
        mState = State::Failed;
        break;
    }
    mChanged.notify_all();
}

void ScreenCastSession::OnClosed(std::uint64_t generation) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (generation != mGeneration) {
        return;
    }
    mState = State::Closed;
    mMessage = "the screen cast was ended by the desktop";
    mChanged.notify_all();
}

template <typename Done>
bool ScreenCastSession::WaitUnlessOverdue(std::chrono::milliseconds timeout, Done done) {
    std::unique_lock<std::mutex> lock(mMutex);
    if (done()) {
        return true;
    }
    if (mOverdueGeneration == mGeneration) {
        return false;
    }
    if (mChanged.wait_for(lock, timeout, done)) {
        return true;
    }
    mOverdueGeneration = mGeneration;
    return false;
}

bool ScreenCastSession::WaitUntilAsked(std::chrono::milliseconds timeout) {
    return WaitUnlessOverdue(timeout, [this] { return mState != State::Asking; });
}

bool ScreenCastSession::WaitForAnswer(std::chrono::milliseconds timeout) {
    return WaitUnlessOverdue(timeout, [this] { return mState != State::Asking && mState != State::AwaitingUser; });
}

ScreenCastSession::State ScreenCastSession::GetState() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mState;
}

std::uint64_t ScreenCastSession::Generation() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mGeneration;
}

std::string ScreenCastSession::Message() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mMessage;
}

std::shared_ptr<PipeWireConnection> ScreenCastSession::Connection() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mConnection;
}

std::vector<ScreenCastStreamInfo> ScreenCastSession::Streams() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mStreams;
}

void ScreenCastSession::PersistRestoreToken() {
    std::string token;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        token.swap(mNewRestoreToken);
    }
    if (!token.empty() && mOptions.saveRestoreToken) {
        mOptions.saveRestoreToken(token);
    }
}

}  // namespace ScreenCapture
