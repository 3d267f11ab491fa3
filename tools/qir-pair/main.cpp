// qir-pair: pairs with one bridge by push-link and stores it in the bridge file of a folder.
//
// Usage: qir-pair --ip <addr[:port]> --data <folder> [options]
//   --root <file>         PEM file with extra bridge root certificates to trust
//   --app <name>          application name sent to the bridge (default "Corvane")
//   --device <name>       device name sent to the bridge (default: the host name)
//   --storage-key <text>  encipher the bridge file with this storage key
//   --timeout <seconds>   how long to wait for the link button (default 60)
//
// Prints the bridge id and "paired" on success; the keys are never printed.
#include "qirstream/facade/AppSettings.h"
#include "qirstream/bridge/Authenticator.h"
#include "qirstream/bridge/BridgeFileStorageAccessor.h"
#include "qirstream/bridge/BridgeHttpClient.h"
#include "qirstream/bridge/HttpClient.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeSettings.h"
#include "qirstream/model/QirStreamData.h"
#include "support/json/JSONNode.h"
#include "support/http/HttpRequest.h"
#include "support/http/TrustTable.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

using qirstream::Bridge;

struct Arguments {
    std::string ip;
    std::string dataFolder;
    std::string rootFile;
    std::string appName = "Corvane";
    std::string deviceName;
    std::string storageKey;
    int timeoutSeconds = 60;
};

void Usage() {
    std::cerr << "usage: qir-pair --ip <addr[:port]> --data <folder> [--root <pem file>] [--app <name>]"
                 " [--device <name>] [--storage-key <text>] [--timeout <seconds>]\n";
}

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof(name) - 1) != 0 || name[0] == '\0') {
        return "linux";
    }
    return name;
}

bool Parse(int argc, char** argv, Arguments& arguments) {
    arguments.deviceName = HostName();
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) {
            return false;
        }
        const std::string value = argv[++i];
        if (option == "--ip") {
            arguments.ip = value;
        } else if (option == "--data") {
            arguments.dataFolder = value;
        } else if (option == "--root") {
            arguments.rootFile = value;
        } else if (option == "--app") {
            arguments.appName = value;
        } else if (option == "--device") {
            arguments.deviceName = value;
        } else if (option == "--storage-key") {
            arguments.storageKey = value;
        } else if (option == "--timeout") {
            arguments.timeoutSeconds = std::atoi(value.c_str());
        } else {
            return false;
        }
    }
    return !arguments.ip.empty() && !arguments.dataFolder.empty() && arguments.timeoutSeconds > 0;
}

// Every PEM block of the file.
bool ReadRoots(const std::string& path, std::vector<std::string>& roots) {
    std::ifstream file(path);
    if (!file) {
        return false;
    }
    std::stringstream content;
    content << file.rdbuf();
    const std::string text = content.str();
    const std::string endMarker = "-----END CERTIFICATE-----";
    std::size_t start = text.find("-----BEGIN CERTIFICATE-----");
    while (start != std::string::npos) {
        const std::size_t end = text.find(endMarker, start);
        if (end == std::string::npos) {
            break;
        }
        roots.push_back(text.substr(start, end + endMarker.size() - start) + "\n");
        start = text.find("-----BEGIN CERTIFICATE-----", end);
    }
    return !roots.empty();
}

// Reads the bridge's public configuration (no key involved) to learn its id and versions.
bool Identify(qirstream::IBridgeHttpClient& client, const std::shared_ptr<Bridge>& bridge) {
    auto request = client.ExecuteHttpRequest(bridge, "GET", bridge->GetConfigUrl(), "", false, {});
    if (!request || !request->GetSuccess() || request->GetStatusCode() != 200) {
        return false;
    }
    const support::JSONNode config = support::JSONNode::parse(request->GetResponse());
    if (!config.is_object() || !config.contains("bridgeid")) {
        return false;
    }
    bridge->SetId(config.get("bridgeid").as_string());
    bridge->SetName(config.get("name").as_string());
    bridge->SetModelId(config.get("modelid").as_string());
    bridge->SetApiversion(config.get("apiversion").as_string());
    bridge->SetSwversion(config.get("swversion").as_string());
    bridge->SetIsValidIp(true);
    return true;
}

enum class PairResult { Paired, NoAnswer, TimedOut };

// Asks about once a second until the bridge grants the registration, stops answering, or time
// runs out.
PairResult Pair(qirstream::Authenticator& authenticator, const std::shared_ptr<Bridge>& bridge,
                const std::shared_ptr<qirstream::AppSettings>& settings, int timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool announced = false;
    for (;;) {
        const auto attempt = std::chrono::steady_clock::now();
        authenticator.Authenticate(bridge, settings, [](std::shared_ptr<Bridge>) {});
        if (bridge->IsAuthorized()) {
            return PairResult::Paired;
        }
        if (!bridge->IsValidIp()) {
            return PairResult::NoAnswer;
        }
        if (!announced) {
            std::cout << "Press the link button on the bridge." << std::endl;
            announced = true;
        }
        const auto next = attempt + std::chrono::seconds(1);
        if (next >= deadline) {
            return PairResult::TimedOut;
        }
        std::this_thread::sleep_until(next);
    }
}

bool Store(const Arguments& arguments, const std::shared_ptr<Bridge>& bridge,
           const std::shared_ptr<qirstream::AppSettings>& settings,
           const std::shared_ptr<qirstream::BridgeSettings>& bridgeSettings) {
    qirstream::BridgeFileStorageAccessor storage(arguments.dataFolder + "/" + settings->GetBridgeFileName(), settings,
                                                 bridgeSettings);
    std::shared_ptr<qirstream::QirStreamData> data;
    bool loaded = false;
    storage.Load([&](qirstream::OperationResult result, std::shared_ptr<qirstream::QirStreamData> stored) {
        loaded = result == qirstream::OPERATION_SUCCESS;
        data = std::move(stored);
    });
    std::ifstream existing(arguments.dataFolder + "/" + settings->GetBridgeFileName());
    if (!loaded && existing.good()) {
        std::cerr << "qir-pair: the bridge file exists but cannot be read; it is left as it is" << std::endl;
        return false;
    }
    data->SetActiveBridge(bridge);
    bool saved = false;
    storage.Save(data, [&](qirstream::OperationResult result) { saved = result == qirstream::OPERATION_SUCCESS; });
    if (!saved) {
        std::cerr << "qir-pair: could not write the bridge file" << std::endl;
    }
    return saved;
}

void SplitAddress(const std::string& text, Bridge& bridge) {
    const std::size_t colon = text.rfind(':');
    if (colon != std::string::npos && text.find(':') == colon) {
        bridge.SetIpAddress(text.substr(0, colon));
        bridge.SetSslPort(text.substr(colon + 1));
    } else {
        bridge.SetIpAddress(text);
    }
}

}  // namespace

int Run(int argc, char** argv) {
    Arguments arguments;
    if (!Parse(argc, argv, arguments)) {
        Usage();
        return 2;
    }
    if (!arguments.rootFile.empty()) {
        std::vector<std::string> roots;
        if (!ReadRoots(arguments.rootFile, roots)) {
            std::cerr << "qir-pair: no certificate in " << arguments.rootFile << std::endl;
            return 2;
        }
        support::set_additional_bridge_ca_certificates(roots);
    }
    auto settings = std::make_shared<qirstream::AppSettings>();
    settings->SetAppName(arguments.appName);
    settings->SetDeviceName(arguments.deviceName);
    settings->SetStorageEncryptionKey(arguments.storageKey);
    auto bridgeSettings = std::make_shared<qirstream::BridgeSettings>();
    auto bridge = std::make_shared<Bridge>(bridgeSettings);
    SplitAddress(arguments.ip, *bridge);

    int status = 0;
    {
        auto client = std::make_shared<qirstream::BridgeHttpClient>(std::make_shared<qirstream::HttpClient>());
        if (!Identify(*client, bridge)) {
            std::cerr << "qir-pair: no bridge answers at " << arguments.ip << std::endl;
            return 1;
        }
        qirstream::Authenticator authenticator(client);
        switch (Pair(authenticator, bridge, settings, arguments.timeoutSeconds)) {
            case PairResult::Paired:
                break;
            case PairResult::NoAnswer:
                std::cerr << "qir-pair: the bridge stopped answering (or its certificate did not verify)" << std::endl;
                return 1;
            case PairResult::TimedOut:
                std::cerr << "qir-pair: the link button was not pressed in time" << std::endl;
                return 1;
        }
        if (!Store(arguments, bridge, settings, bridgeSettings)) {
            status = 1;
        }
    }
    if (status == 0) {
        std::cout << bridge->GetId() << " paired" << std::endl;
    }
    return status;
}

int main(int argc, char** argv) {
    const int status = Run(argc, argv);
    // Ends the HTTP layer's worker and frees its TLS state before the process exits.
    support::HttpRequest::set_default_http_client(nullptr);
    return status;
}
