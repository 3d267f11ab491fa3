// qirstream-demo: the streaming SDK end to end, on its facade alone. Connects to a bridge
// (push-link when it is new), streams a light effect to an entertainment area over DTLS for a
// few seconds, deactivates the area and prints every feedback message and a summary. Keys are
// never printed.

#include "DemoOptions.h"
#include "DemoSession.h"

#include "support/http/HttpRequest.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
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
    // Ends the HTTP layer's worker and frees its TLS state before the process exits.
    support::HttpRequest::set_default_http_client(nullptr);
    return status;
}
