// qirstream-demo: the streaming SDK end to end, on its facade alone. Connects to a bridge
// (push-link when it is new), streams a light effect to an entertainment area over DTLS for a
// few seconds, deactivates the area and prints every feedback message and a summary. Keys are
// never printed.

#include "DemoOptions.h"
#include "DemoSession.h"

#include "support/execution/QueueDispatcher.h"
#include "support/http/HttpRequest.h"

#include <cstdio>
#include <future>
#include <memory>
#include <string>

namespace {

// A request that ended while the session shut down may still be finishing its delivery on the
// HTTP layer's shared delivery thread, holding the last reference to its request and so to the
// HTTP client. That thread runs its jobs in order: once a job queued now has run, the delivery is
// over and the client is released here, on the main thread, not during the process's exit.
void WaitForHttpDeliveries() {
    auto reached = std::make_shared<std::promise<void>>();
    auto done = reached->get_future();
    support::QueueDispatcher dispatcher(true);
    dispatcher.post([reached] { reached->set_value(); });
    done.wait();
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(qirstream_demo::DemoOptions::Usage().c_str(), stdout);
            return 0;
        }
    }
    qirstream_demo::DemoOptions options;
    std::string error;
    if (!qirstream_demo::DemoOptions::Parse(argc, argv, options, error)) {
        std::fprintf(stderr, "qirstream-demo: %s\n%s", error.c_str(), qirstream_demo::DemoOptions::Usage().c_str());
        return qirstream_demo::DemoSession::ExitBadArguments;
    }
    int status = 0;
    {
        qirstream_demo::DemoSession session(options, stdout);
        status = session.Run();
    }
    WaitForHttpDeliveries();
    // Ends the HTTP layer's worker and frees its TLS state before the process exits.
    support::HttpRequest::set_default_http_client(nullptr);
    return status;
}
