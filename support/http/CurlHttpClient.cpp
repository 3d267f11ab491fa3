#include "support/http/CurlHttpClient.h"

#include <openssl/crypto.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "support/http/CurlRequest.h"
#include "support/http/HttpSwitches.h"
#include "support/log/Log.h"

namespace support {

// The TLS session store that every client shares, created by the first client. Each client
// keeps a reference, so the store outlives every multi handle that may still hold sessions.
struct CurlHttpClient::SharedSessions {
    std::mutex mutex;     // held by libcurl while it uses the store
    std::mutex creation;  // guards creating and releasing the store
    CURLSH* share = nullptr;

    ~SharedSessions() { release(); }

    void release() {
        std::lock_guard<std::mutex> guard(creation);
        if (share != nullptr) {
            curl_share_cleanup(share);
            share = nullptr;
        }
    }

    static void lock(CURL*, curl_lock_data, curl_lock_access, void* sessions) {
        static_cast<SharedSessions*>(sessions)->mutex.lock();
    }

    static void unlock(CURL*, curl_lock_data, void* sessions) {
        static_cast<SharedSessions*>(sessions)->mutex.unlock();
    }

    void create_once() {
        std::lock_guard<std::mutex> guard(creation);
        if (share != nullptr) {
            return;
        }
        share = curl_share_init();
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &SharedSessions::lock);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &SharedSessions::unlock);
        curl_share_setopt(share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
};

namespace {

using log::Component;
using log::Level;

const std::shared_ptr<CurlHttpClient::SharedSessions> shared_sessions =
    std::make_shared<CurlHttpClient::SharedSessions>();

constexpr int wait_with_wake_up_ms = 10000;
constexpr int wait_without_wake_up_ms = 100;

// curl's global set-up initialises the TLS library, which keeps error and random state per thread.
// The first client is often made on a pool thread that lives until after the TLS library's own
// clean-up at exit, so that state would never be freed: the set-up runs once on a short-lived
// thread of its own instead, which frees its TLS state before it ends.
void initialise_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::thread([] {
            curl_global_init(CURL_GLOBAL_ALL);
            OPENSSL_thread_stop();
        }).join();
    });
}

// Every client alive, so that the exit can stop the workers that nobody released. Never freed:
// the exit may reach it after the static objects are gone.
struct LiveClients {
    std::mutex mutex;
    std::unordered_set<CurlHttpClient*> clients;
    pid_t process = ::getpid();  // a forked child has the set but none of the workers
};

LiveClients& live_clients() {
    static auto* clients = new LiveClients;
    return *clients;
}

}  // namespace

CurlHttpClient::CurlHttpClient() : _shared_sessions(shared_sessions) {
    initialise_curl_once();
    _shared_sessions->create_once();
    _multi = curl_multi_init();
    _pipelining = is_http2_enabled() ? CURLPIPE_MULTIPLEX : CURLPIPE_HTTP1;
    curl_multi_setopt(_multi, CURLMOPT_PIPELINING, _pipelining);
    // Without the pair the worker still works, polling every 100 ms while transfers run.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, _wake_up) != 0) {
        _wake_up[0] = -1;
        _wake_up[1] = -1;
    }
    _worker = std::thread([this] {
        pthread_setname_np(pthread_self(), "http-client");
        run();
    });
    LiveClients& live = live_clients();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.clients.insert(this);
}

void CurlHttpClient::shutdown() {
    std::call_once(_shutdown_once, [this] {
        push(Message{Message::STOP, nullptr});
        _worker.join();
    });
}

void CurlHttpClient::shutdown_all() {
    // Held throughout: a client being destroyed meanwhile waits here before it goes.
    LiveClients& live = live_clients();
    std::lock_guard<std::mutex> lock(live.mutex);
    if (live.process != ::getpid()) {
        return;
    }
    for (CurlHttpClient* client : live.clients) {
        client->shutdown();
    }
}

void CurlHttpClient::release_shared_sessions_after_shutdown() {
    shared_sessions->release();
}

CurlHttpClient::~CurlHttpClient() {
    {
        LiveClients& live = live_clients();
        std::lock_guard<std::mutex> lock(live.mutex);
        live.clients.erase(this);
    }
    shutdown();
    for (int& end : _wake_up) {
        if (end != -1) {
            ::close(end);
            end = -1;
        }
    }
}

void* CurlHttpClient::execute(const HttpClientRequest& request, HttpResponseCallback callback) {
    auto* transfer = new CurlRequest(request, std::move(callback));
    if (transfer->get_handle() != nullptr) {
        curl_easy_setopt(transfer->get_handle(), CURLOPT_SHARE, _shared_sessions->share);
        curl_easy_setopt(transfer->get_handle(), CURLOPT_PRIVATE, transfer);
    }
    push(Message{Message::ADD, transfer});
    return transfer;
}

void CurlHttpClient::cancel(void* handle) {
    auto* transfer = static_cast<CurlRequest*>(handle);
    // A finished transfer is no longer known to the worker, so it needs no round trip there.
    if (transfer->has_finished()) {
        transfer->mark_removed();
    } else {
        push(Message{Message::CANCEL, transfer});
    }
    transfer->wait_for_completion();
    delete transfer;
}

void CurlHttpClient::push(Message message) {
    bool worker_asleep = false;
    {
        std::lock_guard<std::mutex> lock(_stop_mutex);
        if (_stopped) {
            settle_without_worker(message);
            return;
        }
        worker_asleep = _queue.push_back(message);
    }
    // A worker asleep on the queue (no transfer running) is woken by the queue itself; one inside
    // curl's wait needs a byte on the pair.
    if (!worker_asleep) {
        wake_up();
    }
}

// What the worker would have done with the message, once there is no worker: nothing runs any more.
void CurlHttpClient::settle_without_worker(const Message& message) {
    CurlRequest* transfer = message.request;
    if (transfer == nullptr) {
        return;
    }
    switch (message.type) {
    case Message::ADD:
        transfer->send_response(transfer->get_setup_result() != CURLE_OK ? transfer->get_setup_result()
                                                                         : CURLE_ABORTED_BY_CALLBACK);
        break;
    case Message::CANCEL:
        if (transfer->get_handle() != nullptr) {
            transfer->send_response(CURLE_ABORTED_BY_CALLBACK);
        }
        transfer->mark_removed();
        break;
    default:
        break;
    }
}

void CurlHttpClient::wake_up() {
    if (_wake_up[0] == -1) {
        return;
    }
    const char byte = 0;
    // A full pair already holds bytes that will wake the worker.
    if (::send(_wake_up[0], &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == -1 && errno != EAGAIN) {
        log::Log::instance << Component::Network << Level::Error << "CurlHttpClient: send returned -1 errno is "
                           << errno << log::endl;
    }
}

void CurlHttpClient::run() {
    for (;;) {
        if (_running == 0) {
            _queue.wait_for_data(&_idle_spin);
        }
        if (!handle_messages()) {
            stop_working();
            return;
        }
        wait_for_activity();
        curl_multi_perform(_multi, &_running);
        collect_finished_transfers();
    }
}

void CurlHttpClient::stop_working() {
    {
        // Under the lock, so that a sender's message cannot settle a transfer at the same time:
        // the running transfers end first, then the messages queued behind the stop are settled
        // (a cancel among them finds its transfer ended); later ones are settled by their sender.
        std::lock_guard<std::mutex> lock(_stop_mutex);
        _stopped = true;
        abort_running_transfers();
        for (Message message = _queue.pop_front(); message.type != Message::NONE; message = _queue.pop_front()) {
            settle_without_worker(message);
        }
    }
    // Closing the open connections runs TLS code; it happens here so that only this thread ever
    // holds TLS state. Its error queue and random generator are per thread: free them now rather
    // than rely on the library noticing that the thread ended.
    curl_multi_cleanup(_multi);
    _multi = nullptr;
    OPENSSL_thread_stop();
}

void CurlHttpClient::abort_running_transfers() {
    for (CurlRequest* transfer : _in_multi) {
        curl_multi_remove_handle(_multi, transfer->get_handle());
        transfer->send_response(CURLE_ABORTED_BY_CALLBACK);
    }
    _in_multi.clear();
}

bool CurlHttpClient::handle_messages() {
    for (Message message = _queue.pop_front(); message.type != Message::NONE; message = _queue.pop_front()) {
        CurlRequest* transfer = message.request;
        switch (message.type) {
        case Message::ADD:
            if (transfer->get_setup_result() != CURLE_OK) {
                transfer->send_response(transfer->get_setup_result());
            } else {
                curl_multi_add_handle(_multi, transfer->get_handle());
                _in_multi.insert(transfer);
            }
            break;
        case Message::CANCEL:
            if (transfer->get_handle() != nullptr) {
                curl_multi_remove_handle(_multi, transfer->get_handle());
                transfer->send_response(CURLE_ABORTED_BY_CALLBACK);
            }
            _in_multi.erase(transfer);
            transfer->mark_removed();
            break;
        case Message::STOP:
            return false;
        default:
            break;
        }
    }
    return true;
}

void CurlHttpClient::wait_for_activity() {
    if (_wake_up[1] == -1) {
        curl_multi_wait(_multi, nullptr, 0, wait_without_wake_up_ms, nullptr);
        return;
    }
    curl_waitfd wake_up{_wake_up[1], CURL_WAIT_POLLIN, 0};
    curl_multi_wait(_multi, &wake_up, 1, wait_with_wake_up_ms, nullptr);
    if (wake_up.revents != 0) {
        char buffer[8] = {};
        if (::recv(_wake_up[1], buffer, sizeof(buffer), 0) == -1) {
            log::Log::instance << Component::Network << Level::Error << "CurlHttpClient: recv returned -1 errno is "
                               << errno << log::endl;
        }
    }
}

void CurlHttpClient::collect_finished_transfers() {
    int remaining = 0;
    do {
        CURLMsg* message = curl_multi_info_read(_multi, &remaining);
        if (message == nullptr || message->msg != CURLMSG_DONE) {
            continue;
        }
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        curl_multi_remove_handle(_multi, easy);
        CurlRequest* transfer = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
        if (transfer != nullptr) {
            _in_multi.erase(transfer);
            transfer->send_response(result);
        }
    } while (remaining > 0);
}

}  // namespace support
