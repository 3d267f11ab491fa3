#pragma once

#include "../files/ScratchFolder.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvane::test {

struct ControlReply {
    int status = 0;  // 0 when no answer came
    std::string body;
};

// One qir-bridge-sim on loopback, on ports it picks itself; stopped with SIGTERM when the object
// goes. The simulator's output is collected on a thread of its own, so it never blocks on a full
// pipe.
class BridgeSimProcess {
public:
    // Whether the simulator serves the entertainment stream over DTLS (on a port of its own).
    enum class Dtls { off, on };

    // `pki_dir` is a folder made by tools/testpki/make-test-pki.sh for the bridge's id.
    BridgeSimProcess(const std::string& binary, const std::string& pki_dir, std::vector<std::string> extra_args = {},
                     Dtls dtls = Dtls::off);
    ~BridgeSimProcess();
    BridgeSimProcess(const BridgeSimProcess&) = delete;
    BridgeSimProcess& operator=(const BridgeSimProcess&) = delete;

    bool started() const { return !ports.empty(); }
    // The port of a listener ("https", "control"); 0 when unknown.
    int port(const std::string& listener) const;
    std::string output() const;

    // Stops the simulator with SIGTERM and waits for it; returns its exit code (-1 when it had to
    // be killed or was not running).
    int stop();

    // Makes one HTTPS request with generous time-outs, so the simulator's first TLS handshake
    // (slow in sanitizer builds) is behind it before a test applies its own time-outs.
    bool warm_up_https() const;

    // A plain HTTP request to the control API.
    ControlReply control(const std::string& method, const std::string& target, const std::string& body = "") const;

    // Runs a command to its end; returns its exit code (-1 when it could not run).
    static int run_command(const std::vector<std::string>& argv);
    // The test PKI for a bridge id: the one the build made below `root` when there is one, else one
    // made once per process in the process's temporary folder; returns its folder.
    static std::string make_pki(const std::string& source_dir, const std::string& root, const std::string& bridge_id);

private:
    void drain(int fd);
    bool wait_for_ready();
    void join_reader();

    int pid = -1;
    std::thread reader;
    mutable std::mutex mutex;
    std::condition_variable output_changed;
    std::string collected;
    bool output_ended = false;
    std::map<std::string, int> ports;
};

#if defined(CORVANE_SOURCE_DIR) && defined(CORVANE_BINARY_DIR)
inline std::string bridge_sim_binary() {
    return std::string(CORVANE_BINARY_DIR) + "/bin/qir-bridge-sim";
}

inline std::string bridge_sim_pki(const std::string& bridge_id) {
    return BridgeSimProcess::make_pki(CORVANE_SOURCE_DIR, std::string(CORVANE_BINARY_DIR) + "/testpki", bridge_id);
}

// A fixture file of tools/bridge-sim/fixtures, for the simulator's --fixture option.
inline std::string bridge_sim_fixture(const std::string& name) {
    return std::string(CORVANE_SOURCE_DIR) + "/tools/bridge-sim/fixtures/" + name;
}

// The fixture `name` made out to another bridge id (the simulator names its certificate after the
// id), as a file of the process's scratch folder: a second bridge beside the usual one.
inline std::string bridge_sim_fixture_for(const std::string& name, const std::string& bridge_id) {
    static const std::string usual = "A1B2C3FFFE123456";
    std::string text = ScratchFolder::read(bridge_sim_fixture(name));
    for (auto at = text.find(usual); at != std::string::npos; at = text.find(usual, at + bridge_id.size())) {
        text.replace(at, usual.size(), bridge_id);
    }
    const std::string path = ScratchFolder::for_process() / (bridge_id + "-" + name);
    ScratchFolder::write(path, text);
    return path;
}
#endif

}  // namespace corvane::test
