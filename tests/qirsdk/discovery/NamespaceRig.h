#pragma once

#include "common/netns/NetworkNamespacePair.h"
#include "common/sim/ChildProcess.h"

#include <memory>
#include <string>
#include <vector>

namespace corvane::test {

// A bridge network of the test's own for discovery tests: the namespace pair, the bridge
// simulator findable at 10.77.0.2 in the bridge namespace (HTTPS on 443, mDNS, SSDP, port 80),
// and on request a cloud discovery peer there (HTTPS on 8443, test certificates made here).
//
// A test runs its body in the client namespace by running itself again there:
//
//     if (!NamespaceRig::in_client_namespace()) {
//         NamespaceRig rig;
//         rig.run_test_in_client();  // checks that the body passed in there
//         return;
//     }
//     ... body: every socket the process opens is in the client namespace ...
class NamespaceRig {
public:
    static constexpr const char* bridge_id = "A1B2C3FFFE123456";

    struct Cloud {
        std::vector<std::string> addresses{};  // what the peer lists as internal addresses
        std::vector<std::string> peer_options{};  // more options of qir-nupnp-peer (--junk, --stream ...)
    };

    NamespaceRig();
    explicit NamespaceRig(const Cloud& cloud);
    ~NamespaceRig();

    // Whether this process is the copy that runs a test body in the client namespace.
    static bool in_client_namespace();
    // In the client copy: the cloud peer's URL and root certificate file, and the simulator's pid.
    static std::string cloud_url();
    static std::string cloud_root_file();
    static int simulator_pid();

    // Runs the current test in the client namespace and expects it to pass there; what it printed.
    std::string run_test_in_client();
    // Runs a command in the client namespace.
    CommandResult run_in_client(const std::vector<std::string>& argv, std::chrono::milliseconds timeout);

    // A second device in the bridge namespace: one more address on its link.
    void add_bridge_address(const std::string& address);
    // Starts a peer in the bridge or the client namespace and waits until it prints "ready"; it
    // is stopped with the rig.
    void start_peer_in_bridge(const std::vector<std::string>& argv);
    void start_peer_in_client(const std::vector<std::string>& argv);
    // A certificate and key (PEM files) for TLS peers, made on first use; the certificate names
    // the bridge address and chains to `cloud_root_file_path`.
    std::string peer_certificate_file();
    std::string peer_key_file();

    const NetworkNamespacePair& namespaces() const { return pair; }
    // The cloud peer's root certificate (PEM file), when the rig has the peer.
    std::string cloud_root_file_path() const { return folder.empty() ? std::string() : folder + "/root.pem"; }

private:
    void start(const Cloud* cloud);
    bool start_simulator();
    void stop_simulator();
    bool make_cloud_certificates();
    std::vector<std::string> client_environment() const;

    NetworkNamespacePair pair;
    void start_peer(const std::vector<std::string>& argv);

    ChildProcess cloud_peer;
    std::vector<std::unique_ptr<ChildProcess>> peers;
    std::string folder;
    int simulator_process = -1;
    int simulator_output = -1;
};

}  // namespace corvane::test
