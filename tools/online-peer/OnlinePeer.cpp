#include "tools/online-peer/OnlinePeer.h"

#include "tools/online-peer/SigV4.h"

#include <httplib.h>

#include <stdexcept>

namespace corvane::peer {

namespace {

OnlinePeer::Seen MakeSeen(const httplib::Request& request) {
    OnlinePeer::Seen seen;
    seen.method = request.method;
    seen.path = request.path;
    seen.target = request.target;
    for (const auto& [name, value] : request.headers)
        seen.headers.emplace(name, value);
    seen.body = request.body;
    return seen;
}

std::string QueryOf(const std::string& target) {
    const size_t question = target.find('?');
    return question == std::string::npos ? std::string() : target.substr(question + 1);
}

std::string PathOf(const std::string& target) {
    return target.substr(0, target.find('?'));
}

}  // namespace

std::string OnlinePeer::Seen::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    }
    return {};
}

OnlinePeer::OnlinePeer(const Options& options) : m_options(options) {
    auto https = std::make_unique<httplib::SSLServer>(options.certificateFile.c_str(), options.privateKeyFile.c_str());
    if (!https->is_valid())
        throw std::runtime_error("online peer: cannot load the TLS certificate or key");
    m_https = std::move(https);
    m_s3 = std::make_unique<httplib::Server>();
    // One request per connection: a kept-alive connection would hold the peer's stop for seconds.
    m_https->set_keep_alive_max_count(1);
    m_s3->set_keep_alive_max_count(1);
    InstallHttpsRoutes();
    InstallS3Routes();
    m_httpsPort = m_https->bind_to_any_port("127.0.0.1");
    m_s3Port = m_s3->bind_to_any_port("127.0.0.1");
    if (m_httpsPort <= 0 || m_s3Port <= 0)
        throw std::runtime_error("online peer: cannot listen on 127.0.0.1");
    m_httpsThread = std::thread([this] { m_https->listen_after_bind(); });
    m_s3Thread = std::thread([this] { m_s3->listen_after_bind(); });
    // Both sockets are bound, so connections already wait in the backlog; but a stop before the
    // loops run would be lost, so the constructor returns only once they do.
    while (!m_https->is_running() || !m_s3->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

OnlinePeer::~OnlinePeer() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
    }
    m_changed.notify_all();
    m_https->stop();
    m_s3->stop();
    m_httpsThread.join();
    m_s3Thread.join();
}

void OnlinePeer::Record(const Seen& seen) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        m_seen.push_back(seen);
    }
    m_changed.notify_all();
}

template <typename Setting>
Setting OnlinePeer::Read(const Setting& setting) const {
    std::lock_guard<std::mutex> lock(mMutex);
    return setting;
}

void OnlinePeer::InstallHttpsRoutes() {
    auto update = [this](const httplib::Request& request, httplib::Response& response) {
        Seen seen = MakeSeen(request);
        std::string body;
        {
            std::unique_lock<std::mutex> lock(mMutex);
            // A slow service: the answer waits (the peer's end cuts the wait short).
            m_changed.wait_for(lock, m_updateDelay, [this] { return mStopping; });
            seen.status = m_updateStatus;
            body = m_updateBody;
        }
        Answer(Read(m_servicePace), seen, response, body, "application/json");
    };
    m_https->Get("/v1/checkUpdate", update);
    m_https->Get("/deviceupdate/v1/checkUpdate", update);
    m_https->Get("/default/lomrBetaWhitelist", [this](const httplib::Request& request, httplib::Response& response) {
        Seen seen = MakeSeen(request);
        std::string body;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            seen.status = m_betaStatus;
            body = m_betaBody;
        }
        Answer(Read(m_servicePace), seen, response, body, "application/json");
    });
    m_https->Get(R"(/packages/([A-Za-z0-9._-]+))",
                 [this](const httplib::Request& request, httplib::Response& response) {
                     Seen seen = MakeSeen(request);
                     std::string body;
                     {
                         std::lock_guard<std::mutex> lock(mMutex);
                         auto found = m_packages.find(request.matches[1].str());
                         seen.status = found == m_packages.end() ? 404 : 200;
                         if (found != m_packages.end())
                             body = found->second;
                     }
                     Answer(Read(m_servicePace), seen, response, body, "application/zip");
                 });
    m_https->Post("/2/httpapi", [this](const httplib::Request& request, httplib::Response& response) {
        Seen seen = MakeSeen(request);
        {
            std::unique_lock<std::mutex> lock(mMutex);
            if (m_holdPosts) {
                ++m_heldPosts;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return !m_holdPosts || mStopping; });
                --m_heldPosts;
            }
            if (m_failPosts > 0) {
                --m_failPosts;
                seen.status = m_failStatus;
            } else {
                seen.status = 200;
            }
        }
        Answer(Read(m_servicePace), seen, response, seen.status == 200 ? "{\"code\":200}" : "{\"code\":500}",
               "application/json");
    });
}

bool OnlinePeer::PaceNamed(const std::string& word, Pace& pace) {
    static const std::pair<const char*, Pace> names[] = {
        {"prompt", Pace::Prompt},   {"never", Pace::Never}, {"headers", Pace::HeadersOnly},
        {"trickle", Pace::Trickle}, {"late", Pace::Late},   {"drain", Pace::Drain},
    };
    for (const auto& [name, named] : names) {
        if (word == name) {
            pace = named;
            return true;
        }
    }
    return false;
}

void OnlinePeer::Answer(Pace pace, Seen seen, httplib::Response& response, const std::string& body,
                        const std::string& contentType) {
    if (pace == Pace::Never) {
        Record(seen);
        HoldWhileThePaceStays();
        response.status = 500;
        return;
    }
    if (pace == Pace::Late && !WaitUnlessStopped(Read(m_lateDelay))) {
        response.status = 500;
        return;
    }
    response.status = seen.status;
    if (pace == Pace::HeadersOnly) {
        response.set_chunked_content_provider(contentType, [this](size_t, httplib::DataSink&) {
            HoldWhileThePaceStays();
            return false;
        });
    } else if (pace == Pace::Trickle) {
        TrickleAnswer(response);
    } else {
        response.set_content(body, contentType.c_str());
    }
    Record(seen);
}

void OnlinePeer::HoldWhileThePaceStays() {
    std::unique_lock<std::mutex> lock(mMutex);
    const unsigned paceChanges = m_paceChanges;
    m_changed.wait(lock, [&] { return mStopping || m_paceChanges != paceChanges; });
}

bool OnlinePeer::WaitUnlessStopped(std::chrono::milliseconds time) {
    std::unique_lock<std::mutex> lock(mMutex);
    return !m_changed.wait_for(lock, time, [this] { return mStopping; });
}

std::string OnlinePeer::ReadBody(const httplib::ContentReader& read, Pace pace) {
    std::string body;
    read([&](const char* data, size_t length) {
        body.append(data, length);
        // Draining: each piece read is followed by the time it takes at the drain's rate.
        return pace != Pace::Drain ||
               WaitUnlessStopped(std::chrono::milliseconds(length * 1000 / kDrainBytesPerSecond));
    });
    return body;
}

void OnlinePeer::TrickleAnswer(httplib::Response& response) {
    constexpr size_t kBytes = 2 * kTrickleSeconds;
    response.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
        if (offset >= kBytes) {
            sink.done();
            return true;
        }
        if (!WaitUnlessStopped(std::chrono::milliseconds(500)))
            return false;
        return sink.write(" ", 1);
    });
}

void OnlinePeer::InstallS3Routes() {
    m_s3->Put(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response,
                               const httplib::ContentReader& read) {
        const Pace pace = Read(m_s3Pace);
        Seen seen = MakeSeen(request);
        seen.body = ReadBody(read, pace);
        if (pace == Pace::Never) {
            Answer(pace, seen, response, {}, {});
            return;
        }
        SigV4Request signedRequest;
        signedRequest.method = request.method;
        signedRequest.path = PathOf(request.target);
        signedRequest.query = QueryOf(request.target);
        for (const auto& [name, value] : request.headers)
            signedRequest.headers.emplace_back(name, value);
        signedRequest.payloadHash = request.get_header_value("x-amz-content-sha256");
        if (signedRequest.payloadHash.empty())
            signedRequest.payloadHash = Sha256Hex(seen.body);
        const std::string refusal =
            VerifySignature(signedRequest, request.get_header_value("Authorization"),
                            request.get_header_value("x-amz-date"), m_options.s3AccessKeyId, m_options.s3SecretKey);
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (refusal.empty()) {
                m_objects.push_back({signedRequest.path.substr(1), seen.body, request.get_header_value("x-amz-tagging"),
                                     request.get_header_value("Content-Type")});
                seen.status = 200;
            } else {
                ++m_s3Rejections;
                m_lastRefusal = refusal;
                seen.status = 403;
            }
        }
        if (!refusal.empty()) {
            Answer(Pace::Prompt, seen, response, "<Error><Code>SignatureDoesNotMatch</Code></Error>",
                   "application/xml");
        } else {
            Answer(pace, seen, response, {}, "text/plain");
        }
    });
    // Any other request is recorded and refused, so that a signer can be checked against a
    // published example by reading the Authorization header it sent.
    m_s3->Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
        Seen seen = MakeSeen(request);
        seen.status = 404;
        response.status = 404;
        Record(seen);
    });
}

void OnlinePeer::SetUpdateAnswer(int status, const std::string& body) {
    std::lock_guard<std::mutex> lock(mMutex);
    m_updateStatus = status;
    m_updateBody = body;
}

void OnlinePeer::SetUpdateDelay(std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> lock(mMutex);
    m_updateDelay = delay;
}

void OnlinePeer::SetBetaAnswer(int status, const std::string& body) {
    std::lock_guard<std::mutex> lock(mMutex);
    m_betaStatus = status;
    m_betaBody = body;
}

void OnlinePeer::SetServicePace(Pace pace) {
    SetPace(m_servicePace, pace);
}

void OnlinePeer::SetLateDelay(std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> lock(mMutex);
    m_lateDelay = delay;
}

void OnlinePeer::SetS3Pace(Pace pace) {
    SetPace(m_s3Pace, pace);
}

void OnlinePeer::SetPace(Pace& setting, Pace pace) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        setting = pace;
        ++m_paceChanges;
    }
    m_changed.notify_all();
}

void OnlinePeer::SetPackage(const std::string& name, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mMutex);
    m_packages[name] = bytes;
}

void OnlinePeer::FailAnalyticsPosts(int count, int status) {
    std::lock_guard<std::mutex> lock(mMutex);
    m_failPosts = count;
    m_failStatus = status;
}

void OnlinePeer::HoldAnalyticsPosts(bool hold) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        m_holdPosts = hold;
    }
    m_changed.notify_all();
}

bool OnlinePeer::WaitForHeldPosts(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mMutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_heldPosts >= count; });
}

std::vector<OnlinePeer::Seen> OnlinePeer::Requests(const std::string& pathPrefix) const {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<Seen> found;
    for (const Seen& seen : m_seen) {
        if (seen.path.compare(0, pathPrefix.size(), pathPrefix) == 0)
            found.push_back(seen);
    }
    return found;
}

std::vector<std::string> OnlinePeer::AnalyticsBodies(bool acceptedOnly) const {
    std::vector<std::string> bodies;
    for (const Seen& seen : Requests("/2/httpapi")) {
        if (!acceptedOnly || seen.status == 200)
            bodies.push_back(seen.body);
    }
    return bodies;
}

bool OnlinePeer::WaitForRequests(const std::string& pathPrefix, size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mMutex);
    return m_changed.wait_for(lock, timeout, [&] {
        size_t seen = 0;
        for (const Seen& request : m_seen) {
            if (request.path.compare(0, pathPrefix.size(), pathPrefix) == 0)
                ++seen;
        }
        return seen >= count;
    });
}

std::vector<OnlinePeer::StoredObject> OnlinePeer::Objects() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return m_objects;
}

int OnlinePeer::S3Rejections() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return m_s3Rejections;
}

std::string OnlinePeer::LastS3Refusal() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return m_lastRefusal;
}

}  // namespace corvane::peer
