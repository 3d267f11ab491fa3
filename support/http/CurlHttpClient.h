#pragma once

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "support/http/BlockingQueue.h"
#include "support/http/IHttpClient.h"
#include "support/threads/HandOffSpin.h"

namespace support {

class CurlRequest;

// Carries out transfers over libcurl: one multi handle driven by one worker thread per client.
// Callers talk to the worker through a message queue and wake it through a socket pair; TLS
// sessions are shared by every client of the process.
class CurlHttpClient : public IHttpClient {
public:
    struct Message {
        enum Type : int { NONE = 0, ADD = 1, CANCEL = 2, STOP = 3 };
        int type = NONE;
        CurlRequest* request = nullptr;
    };

    CurlHttpClient();
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    // Starts a transfer and returns its handle at once; the callback runs on the dispatcher.
    void* execute(const HttpClientRequest& request, HttpResponseCallback callback) override;
    // Ends the transfer when it still runs (its callback then reports CANCELED), waits until its
    // final callback has run, and frees it. Every handle must be cancelled exactly once.
    void cancel(void* handle) override;

    // Ends every running transfer (its callback reports CANCELED), stops the worker and waits for
    // it. Later transfers end at once with CANCELED. The destructor does it too; the process's exit
    // does it for every client still alive, whoever still holds it.
    void shutdown();

    // Stops the worker of every client still alive. The process's exit calls it before the TLS
    // library cleans up its own state: a worker left running (a request that was never released
    // keeps its client alive) could be inside a TLS handshake during that cleanup.
    static void shutdown_all();

    // The pipelining mode the multi handle was created with (CURLPIPE_MULTIPLEX or CURLPIPE_HTTP1).
    long get_pipelining() const { return _pipelining; }

    struct SharedSessions;

    // Frees the TLS session store that clients share. The process's exit calls it after
    // `shutdown_all` and before the TLS library cleans up its own state, so that nothing of TLS
    // outlives that cleanup: every worker has stopped and every transfer has ended, so no handle
    // uses a session any more, even where a client is still held.
    static void release_shared_sessions_after_shutdown();

private:
    void push(Message message);
    void wake_up();
    void run();
    bool handle_messages();
    void stop_working();
    void abort_running_transfers();
    static void settle_without_worker(const Message& message);
    void wait_for_activity();
    void collect_finished_transfers();

    CURLM* _multi = nullptr;
    std::thread _worker;
    std::shared_ptr<SharedSessions> _shared_sessions;
    BlockingQueue<Message> _queue;
    std::mutex _stop_mutex;  // makes "worker stopped" and queueing a message one step
    bool _stopped = false;
    std::once_flag _shutdown_once;
    std::unordered_set<CurlRequest*> _in_multi;  // worker only: transfers added to the multi handle
    // Worker only. A caller that sends requests one after the other sends the next soon after
    // the previous outcome was posted; waking the worker from sleep would cost more than that.
    HandOffSpin _idle_spin{std::chrono::microseconds(100), std::chrono::microseconds(250)};
    int _wake_up[2] = {-1, -1};
    long _pipelining = CURLPIPE_HTTP1;
    int _running = 0;
};

}  // namespace support
