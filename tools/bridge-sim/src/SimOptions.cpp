#include "SimOptions.h"

#include <arpa/inet.h>

#include "NetAddress.h"
#include "tools/common/PrivateNetworkNamespace.h"

namespace bridgesim {

namespace {

// Loopback always; any address only where nothing but a test's own network can be reached.
bool isAllowedHost(const std::string& host) {
    return NetAddress::isLoopback(host) || corvane::peer::insidePrivateNetworkNamespace();
}

bool readListener(const std::string& value, SimOptions::Listener& listener, std::string& error) {
    if (value == "off") {
        listener.enabled = false;
        return true;
    }
    if (!NetAddress::splitHostPort(value, listener.host, listener.port)) {
        error = "expected HOST:PORT, got " + value;
        return false;
    }
    if (!isAllowedHost(listener.host)) {
        error = "the simulator listens on loopback addresses only (or any inside a private network namespace), not " +
                listener.host;
        return false;
    }
    listener.enabled = true;
    return true;
}

bool readNumber(const std::string& value, int minimum, int& out, std::string& error) {
    if (value.empty() || value.size() > 6 || value.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(value) < minimum) {
        error = "expected a number of at least " + std::to_string(minimum) + ", got " + value;
        return false;
    }
    out = std::stoi(value);
    return true;
}

}  // namespace

bool SimOptions::parse(int argc, char** argv, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            help = true;
            continue;
        }
        if (option == "--link-pressed") {
            linkPressed = true;
            continue;
        }
        if (i + 1 >= argc) {
            error = "option " + option + " needs a value (see --help)";
            return false;
        }
        const std::string value = argv[++i];
        bool good = true;
        if (option == "--fixture") {
            fixture = value;
        } else if (option == "--https") {
            good = readListener(value, https, error);
        } else if (option == "--control") {
            good = readListener(value, control, error);
        } else if (option == "--dtls") {
            good = readListener(value, dtls, error);
        } else if (option == "--udp") {
            good = readListener(value, udp, error);
        } else if (option == "--discovery") {
            in_addr parsed{};
            if (inet_pton(AF_INET, value.c_str(), &parsed) != 1 || !isAllowedHost(value)) {
                error =
                    "--discovery takes an IPv4 address of this host inside a private network namespace, not " + value;
                return false;
            }
            discoveryHost = value;
        } else if (option == "--pki") {
            pkiDir = value;
        } else if (option == "--cert") {
            certFile = value;
        } else if (option == "--key") {
            keyFile = value;
        } else if (option == "--frame-trace") {
            frameTrace = value;
        } else if (option == "--link-window") {
            good = readNumber(value, 1, linkWindowSeconds, error);
        } else if (option == "--event-moment-ms") {
            good = readNumber(value, 0, eventMomentMs, error);
        } else if (option == "--page-size") {
            int size = 0;
            good = readNumber(value, 0, size, error);
            pageSize = size;
        } else {
            error = "unknown option " + option + " (see --help)";
            return false;
        }
        if (!good)
            return false;
    }
    if (certFile.empty() != keyFile.empty()) {
        error = "--cert and --key go together";
        return false;
    }
    if (!control.enabled) {
        error = "the control API cannot be switched off";
        return false;
    }
    return true;
}

std::string SimOptions::usage() {
    return R"(Usage: qir-bridge-sim [options]

A Qir Bridge on loopback for tests and for the program's simulator mode. It prints one line per
listener ("<name> listening on HOST:PORT"), then "ready", and serves until SIGTERM or SIGINT.

Listeners (loopback addresses only; port 0 picks a free port and prints it):
  --https HOST:PORT     REST API version 1 and 2, /auth/v1, the event stream (default 127.0.0.1:0)
  --control HOST:PORT   control API, plain HTTP (default 127.0.0.1:0)
  --dtls HOST:PORT|off  entertainment stream, DTLS 1.2 PSK (default 127.0.0.1:0)
  --udp HOST:PORT|off   entertainment stream, plain UDP, for simulator mode (default off)

Discovery (inside a network namespace of the test's own; see tests/common/netns):
  --discovery ADDRESS   be findable at this IPv4 address of an interface: answer multicast DNS
                        ("_qir._tcp" PTR/SRV/TXT/A, goodbye at stop) and SSDP M-SEARCH, and accept
                        silent TCP connections on port 80. Listen with --https ADDRESS:443 too.
                        The bridge names this address as its own ("ipaddress") instead of the
                        fixture's.

Bridge:
  --fixture FILE        bridge state (identity, applications, lights, zones, entertainment areas,
                        scenes); see tools/bridge-sim/fixtures/README.md. Default: an empty bridge.
  --page-size N         resources per version 2 page (0: no paging; overrides the fixture)
  --link-pressed        start with the link button pressed
  --link-window SEC     how long a press of the link button lasts (default 30)
  --event-moment-ms N   what the bridge itself announces within N ms of a first announcement
                        (one request's changes, an application creating a zone and its scenes)
                        leaves in one event-stream message, as a bridge batches (default 250)

Stream trace:
  --frame-trace FILE    append one line per received stream message, as it arrives:
                        "INDEX RECEIVED_US ACCEPTED" then "ID R G B" per channel, where
                        RECEIVED_US is CLOCK_MONOTONIC in microseconds when it was read

Certificate (HTTPS):
  --pki DIR             folder made by tools/testpki/make-test-pki.sh DIR <lower-case bridge id>;
                        the bridge presents leaf-<id>.pem and can switch to the others
  --cert FILE --key FILE   present this certificate (chain allowed) instead
                        Without either, a self-signed certificate with CN = lower-case bridge id.

Control API (JSON bodies; answers {"ok":true} or {"error":"..."} with status 400):
  GET    /control/state                 bridge id, link button, applications, areas, lights,
                                        zones, scenes (with their light states)
  POST   /control/linkbutton            press the link button; {"seconds":N} (default: window)
  DELETE /control/linkbutton            release it
  POST   /control/events[?split=N&gap_ms=M]   push an event object or an array of them as one
                                        "id:"/"data:" message, at once (after what the bridge
                                        gathered before it); split: send it in two pieces at
                                        byte N, the second M ms later
  POST   /control/events/raw            write the body to every event stream as it is
  POST   /control/eventstream/close     end every open event stream normally
  POST   /control/eventstream/reset     abort every open event stream with a TCP reset
  POST   /control/lights/ID             change light ID (v1 id): {"name","on","brightness"
                                        (percent),"xy":[x,y],"reachable"}; events follow
  POST   /control/entertainment/ID      set the streaming owner of area ID: {"owner":"username"}
                                        ("" stops it), and/or rename it: {"name":"..."}; events
                                        follow
  DELETE /control/entertainment/ID      delete area ID, as another application would; a delete
                                        event follows
  POST   /control/entertainment/ID/restore   make the deleted area ID again (same ids); an add
                                        event follows
  POST   /control/settings              {"pageSize":N}
  POST   /control/dtls                  {"dropClientHellos":N}: lose the next N DTLS ClientHellos
  GET|POST|DELETE /control/faults       list, add, clear faults. A fault: {"path":"/auth/v1"
                                        (trailing * = prefix), "method", "delay_ms", "status",
                                        "body", "content_type", "headers":{...}, "action":
                                        "empty"|"reset"|"hang" (never answered)|"hold"
                                        (answered once the rule is removed)|"endless" (200
                                        and a body that never ends)|"trickle" (the answer's
                                        body at "bytes_per_s"), "first_bytes_ms" (event stream;
                                        -1: never), "count" (times it applies)}; a member
                                        not listed, or of the wrong type, is refused (400)
  GET|POST /control/certificate         current certificate {"name","pem"}; switch with
                                        {"name":"good"|"second"|"r521"|"upper"|"selfsigned"|
                                        "expired"|"wrongcn"|"generated"|"default"} or
                                        {"cert":FILE,"key":FILE}
  GET|DELETE /control/requests          request log: method, target (path with query),
                                        headers, body and body_base64
  GET|DELETE /control/frames[?last=N]   received stream messages: transport, identity,
                                        version, sequence, area, channels (id, r, g, b), accepted,
                                        received_us (CLOCK_MONOTONIC)
  POST   /control/reset                 reload the fixture; clear logs, faults and frames;
                                        close event streams; default certificate

Options:
  -h, --help            this text
)";
}

}  // namespace bridgesim
