#include "NetworkNamespacePair.h"

#include "../sim/ChildProcess.h"

#include <unistd.h>

#include <atomic>

namespace corvane::test {

namespace {

std::vector<std::string> inside(const std::string& name, const std::vector<std::string>& argv) {
    std::vector<std::string> full = {"ip", "netns", "exec", name};
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
}

}  // namespace

NetworkNamespacePair::NetworkNamespacePair() {
    static std::atomic<int> counter{0};
    const std::string tag = "cvd" + std::to_string(::getpid()) + "n" + std::to_string(counter++);
    client_name = tag + "c";
    bridge_name = tag + "b";
    made = run({"ip", "netns", "add", client_name}) && run({"ip", "netns", "add", bridge_name}) &&
           run({"ip", "-n", client_name, "link", "add", "eth0", "type", "veth", "peer", "name", "eth0", "netns",
                bridge_name});
    const struct {
        const std::string& name;
        const char* address;
    } sides[] = {{client_name, client_ip}, {bridge_name, bridge_ip}};
    for (const auto& side : sides) {
        made = made && run({"ip", "-n", side.name, "link", "set", "lo", "up"}) &&
               run({"ip", "-n", side.name, "addr", "add", std::string(side.address) + "/24", "dev", "eth0"}) &&
               run({"ip", "-n", side.name, "link", "set", "eth0", "up"}) &&
               run({"ip", "-n", side.name, "route", "add", "224.0.0.0/4", "dev", "eth0"});
    }
}

NetworkNamespacePair::~NetworkNamespacePair() {
    // Deleting a namespace removes its end of the veth pair, and with it the other end.
    ChildProcess::run({"ip", "netns", "del", client_name});
    ChildProcess::run({"ip", "netns", "del", bridge_name});
}

bool NetworkNamespacePair::run(const std::vector<std::string>& argv) {
    const auto result = ChildProcess::run(argv);
    if (result.exit_code != 0) {
        failure = argv[0];
        for (std::size_t i = 1; i < argv.size(); ++i) {
            failure += " " + argv[i];
        }
        failure += ": " + result.output;
        return false;
    }
    return true;
}

std::vector<std::string> NetworkNamespacePair::in_client(const std::vector<std::string>& argv) const {
    return inside(client_name, argv);
}

std::vector<std::string> NetworkNamespacePair::in_bridge(const std::vector<std::string>& argv) const {
    return inside(bridge_name, argv);
}

}  // namespace corvane::test
