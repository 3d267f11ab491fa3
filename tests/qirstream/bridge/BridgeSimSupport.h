#pragma once

#include "common/sim/BridgeSimProcess.h"
#include "common/sim/ChildProcess.h"
#include "common/wait/Eventually.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeSettings.h"
#include "support/http/TrustTable.h"
#include "support/json/JSONNode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace corvane::test {

inline constexpr const char* simBridgeId = "A1B2C3FFFE123456";
inline constexpr const char* simUser = "testuser0123456789abcdefghijklmnopqrstuv";
inline constexpr const char* simOtherUser = "otherapp0123456789abcdefghijklmnopqrstu";
inline constexpr const char* simClientKey = "00112233445566778899AABBCCDDEEFF";
inline constexpr const char* simAppId = "5e1e7a4c-7d3b-4f0e-9a55-0a1b2c3d4e5f";

struct LoggedRequest {
    std::string method;
    std::string target;
    std::string body;
    std::map<std::string, std::string> headers;  // names in lower case
};

// How a developer tool of the build ended and what it printed.
struct ToolRun {
    int exitCode = -1;
    std::string output;
};

// Runs a shell command line to its end; the output holds its standard output and whatever of its
// errors the command line does not send elsewhere.
inline ToolRun RunCommandLine(const std::string& commandLine) {
    const CommandResult run = ChildProcess::run({"sh", "-c", commandLine}, "", std::chrono::minutes(2));
    return {run.exit_code, run.output};
}

// Whether the simulator reports one of its entertainment areas as being streamed to.
inline bool AreaActive(const BridgeSimProcess& sim) {
    const auto state = support::JSONNode::parse(sim.control("GET", "/control/state").body);
    for (const auto& area : state.get("areas")) {
        if (area.get("active").as_bool()) {
            return true;
        }
    }
    return false;
}

// How many stream messages the simulator has logged.
inline std::size_t FramesReceived(const BridgeSimProcess& sim) {
    return support::JSONNode::parse(sim.control("GET", "/control/frames").body).size();
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

inline std::string PkiDir() {
    return bridge_sim_pki("a1b2c3fffe123456");
}

inline std::vector<std::string> PemBlocks(const std::string& text) {
    std::vector<std::string> blocks;
    const std::string end = "-----END CERTIFICATE-----";
    for (std::size_t start = text.find("-----BEGIN"); start != std::string::npos;
         start = text.find("-----BEGIN", start + 1)) {
        const std::size_t stop = text.find(end, start);
        if (stop == std::string::npos) break;
        blocks.push_back(text.substr(start, stop + end.size() - start) + "\n");
    }
    return blocks;
}

// One simulator per fixture file for the whole test binary; its roots are trusted as added
// bridge roots. Tests reset it before use.
class SimBridge {
public:
    static SimBridge& Get(const std::string& fixture) {
        static std::map<std::string, std::unique_ptr<SimBridge>> instances;
        auto& slot = instances[fixture];
        if (!slot) {
            slot = Fresh(fixture);
        }
        return *slot;
    }
    // A simulator of its own: no TLS session of an earlier test can be resumed with it, so every
    // connection makes a full handshake and meets the certificate presented now.
    static std::unique_ptr<SimBridge> Fresh(const std::string& fixture) {
        return std::unique_ptr<SimBridge>(new SimBridge(fixture));
    }

    bool Started() const { return process.started(); }
    std::string Address() const { return "127.0.0.1:" + std::to_string(process.port("https")); }
    std::string Port() const { return std::to_string(process.port("https")); }

    void Reset() {
        ASSERT_EQ(process.control("POST", "/control/reset").status, 200);
        // A reset brings back the default certificate; tests pin the good one.
        ASSERT_EQ(process.control("POST", "/control/certificate", R"({"name":"good"})").status, 200);
    }
    int Control(const std::string& method, const std::string& target, const std::string& body = "") const {
        return process.control(method, target, body).status;
    }
    support::JSONNode State() const {
        return support::JSONNode::parse(process.control("GET", "/control/state").body);
    }
    void ClearRequests() const { process.control("DELETE", "/control/requests"); }
    std::vector<LoggedRequest> Requests() const {
        std::vector<LoggedRequest> result;
        const auto log = support::JSONNode::parse(process.control("GET", "/control/requests").body);
        for (const auto& entry : log) {
            LoggedRequest request{entry.get("method").as_string(), entry.get("target").as_string(),
                                  entry.get("body").as_string(), {}};
            for (const auto& header : entry.get("headers")) {
                std::string name = header.at(0).as_string();
                for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                request.headers[name] = header.at(1).as_string();
            }
            result.push_back(request);
        }
        return result;
    }
    // The v2 id of an area or light by its v1 id, from the simulator's state.
    std::string V2Id(const char* list, const std::string& v1Id) const {
        const support::JSONNode state = State();
        for (const auto& item : state.get(list)) {
            if (item.get("id").as_string() == v1Id) return item.get("v2id").as_string();
        }
        return {};
    }
    std::string PemOf(const std::string& leafName) const { return ReadFile(PkiDir() + "/" + leafName); }

private:
    explicit SimBridge(const std::string& fixture)
        : process(bridge_sim_binary(), PkiDir(), {"--fixture", bridge_sim_fixture(fixture)}) {
        support::set_additional_bridge_ca_certificates(PemBlocks(ReadFile(PkiDir() + "/roots.pem")));
    }

    BridgeSimProcess process;
};

// A bridge record for the simulator, as it is once paired.
inline std::shared_ptr<qirstream::Bridge> PairedBridge(const std::string& host, const std::string& port, bool vornV2) {
    auto bridge = std::make_shared<qirstream::Bridge>(std::make_shared<qirstream::BridgeSettings>());
    bridge->SetHostAndPort(host, port);
    bridge->SetId(simBridgeId);
    bridge->SetModelId("KWZ002");
    bridge->SetApiversion("1.62.0");
    bridge->SetSwversion(vornV2 ? "1962097030" : "");
    bridge->SetUser(simUser);  // also the application id of a version 1 bridge
    if (vornV2) {
        bridge->SetAppId(simAppId);
    }
    bridge->SetClientKey(simClientKey);
    bridge->SetIsAuthorized(true);
    bridge->SetIsValidIp(true);
    return bridge;
}

inline std::shared_ptr<qirstream::Bridge> PairedBridge(const SimBridge& sim, bool vornV2) {
    return PairedBridge("127.0.0.1", sim.Port(), vornV2);
}

}  // namespace corvane::test
