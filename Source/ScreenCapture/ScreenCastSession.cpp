#include "Source/ScreenCapture/ScreenCastSession.h"

#include "Source/ScreenCapture/PipeWireConnection.h"

namespace ScreenCapture {

ScreenCastSession::ScreenCastSession(Options options) : options_(std::move(options)) {}

ScreenCastSession::~ScreenCastSession()
{
    std::unique_ptr<ScreenCastPortal> portal;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        portal = std::move(portal_);
    }
    // Joins the portal thread, whose handlers take the lock.
    portal.reset();
}

std::shared_ptr<ScreenCastSession> ScreenCastSession::Shared(const Options& options)
{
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

void ScreenCastSession::Request()
{
    std::unique_ptr<ScreenCastPortal> previous;
    std::uint64_t generation;
    std::string token = options_.loadRestoreToken ? options_.loadRestoreToken() : std::string();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (state_ == State::Asking || state_ == State::AwaitingUser || state_ == State::Granted) {
            return;
        }
        previous = std::move(portal_);
        connection_.reset();
        streams_.clear();
        message_.clear();
        generation = ++generation_;
        state_ = State::Asking;
    }
    previous.reset();
    ScreenCastPortal::Handlers handlers;
    handlers.sourcesSelected = [this, generation] {
        std::lock_guard<std::mutex> lock(mutex_);
        if (generation_ == generation && state_ == State::Asking) {
            state_ = State::AwaitingUser;
            changed_.notify_all();
        }
    };
    handlers.finished = [this](ScreenCastResult result) { OnFinished(std::move(result)); };
    handlers.closed = [this, generation] { OnClosed(generation); };
    auto portal = std::make_unique<ScreenCastPortal>(ScreenCastPortal::Options{options_.busAddress, token},
                                                     std::move(handlers));
    ScreenCastPortal* raw = portal.get();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        portal_ = std::move(portal);
    }
    raw->Open();
}

void ScreenCastSession::OnFinished(ScreenCastResult result)
{
    std::shared_ptr<PipeWireConnection> connection;
    if (result.outcome == ScreenCastResult::Outcome::Granted) {
        connection = PipeWireConnection::Open(result.pipeWireFd);
        if (!connection) {
            result.outcome = ScreenCastResult::Outcome::Failed;
            result.message = "the PipeWire remote of the screen cast does not answer";
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    message_ = result.message;
    switch (result.outcome) {
    case ScreenCastResult::Outcome::Granted:
        connection_ = std::move(connection);
        streams_ = std::move(result.streams);
        if (!result.restoreToken.empty()) {
            newRestoreToken_ = result.restoreToken;
        }
        state_ = State::Granted;
        break;
    case ScreenCastResult::Outcome::Refused:
        state_ = State::Refused;
        break;
    case ScreenCastResult::Outcome::Failed:
        state_ = State::Failed;
        break;
    }
    changed_.notify_all();
}

void ScreenCastSession::OnClosed(std::uint64_t generation)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (generation != generation_) {
        return;
    }
    state_ = State::Closed;
    message_ = "the screen cast was ended by the desktop";
    changed_.notify_all();
}

template <typename Done>
bool ScreenCastSession::WaitUnlessOverdue(std::chrono::milliseconds timeout, Done done)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (done()) {
        return true;
    }
    if (overdueGeneration_ == generation_) {
        return false;
    }
    if (changed_.wait_for(lock, timeout, done)) {
        return true;
    }
    overdueGeneration_ = generation_;
    return false;
}

bool ScreenCastSession::WaitUntilAsked(std::chrono::milliseconds timeout)
{
    return WaitUnlessOverdue(timeout, [this] { return state_ != State::Asking; });
}

bool ScreenCastSession::WaitForAnswer(std::chrono::milliseconds timeout)
{
    return WaitUnlessOverdue(timeout, [this] { return state_ != State::Asking && state_ != State::AwaitingUser; });
}

ScreenCastSession::State ScreenCastSession::GetState() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

std::uint64_t ScreenCastSession::Generation() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return generation_;
}

std::string ScreenCastSession::Message() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return message_;
}

std::shared_ptr<PipeWireConnection> ScreenCastSession::Connection() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return connection_;
}

std::vector<ScreenCastStreamInfo> ScreenCastSession::Streams() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return streams_;
}

void ScreenCastSession::PersistRestoreToken()
{
    std::string token;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        token.swap(newRestoreToken_);
    }
    if (!token.empty() && options_.saveRestoreToken) {
        options_.saveRestoreToken(token);
    }
}

}  // namespace ScreenCapture
