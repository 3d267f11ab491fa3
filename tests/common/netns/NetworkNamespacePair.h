#pragma once

#include <string>
#include <vector>

namespace corvane::test {

// Two network namespaces of the test's own, "client" and "bridge", joined by a veth pair whose
// ends are both called "eth0" (so the interface choice of the discovery methods takes them as
// a wired interface), with the addresses 10.77.0.1/24 and 10.77.0.2/24 and a multicast route.
// Nothing else is reachable from either side. Both namespaces are deleted with the object.
// Needs root (`ip netns`).
class NetworkNamespacePair {
public:
    static constexpr const char* client_ip = "10.77.0.1";
    static constexpr const char* bridge_ip = "10.77.0.2";

    NetworkNamespacePair();
    ~NetworkNamespacePair();
    NetworkNamespacePair(const NetworkNamespacePair&) = delete;
    NetworkNamespacePair& operator=(const NetworkNamespacePair&) = delete;

    // False (with `error()`) when the namespaces could not be made.
    bool ready() const { return made; }
    const std::string& error() const { return failure; }

    const std::string& client() const { return client_name; }
    const std::string& bridge() const { return bridge_name; }

    // `argv` run inside the namespace (through `ip netns exec`).
    std::vector<std::string> in_client(const std::vector<std::string>& argv) const;
    std::vector<std::string> in_bridge(const std::vector<std::string>& argv) const;

private:
    bool run(const std::vector<std::string>& argv);

    std::string client_name;
    std::string bridge_name;
    bool made = false;
    std::string failure;
};

}  // namespace corvane::test
