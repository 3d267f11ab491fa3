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
#include "qirstream/bridge/Authenticator.h"
#include "qirstream/bridge/BridgeFileStorageAccessor.h"
#include "qirstream/bridge/BridgeHttpClient.h"
#include "qirstream/bridge/HttpClient.h"
#include "qirstream/model/AppSettings.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeSettings.h"
#include "qirstream/model/QirStreamData.h"
#include "support/http/HttpRequest.h"
#include "support/json/JSONNode.h"
#include "tools/common/BridgeToolOptions.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

namespace {

using corvane::tools::BridgeToolOptions;
using qirstream::Bridge;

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

// Creates the data folder (0700, with its parents) and proves that a file can be written there,
// so that a pairing is never made that cannot be stored.
bool PrepareDataFolder(const std::string& folder) {
    std::filesystem::path partial;
    for (const auto& part : std::filesystem::path(folder)) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            break;
        }
    }
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        std::cerr << "qir-pair: cannot create the data folder " << folder << std::endl;
        return false;
    }
    std::string probe = folder + "/.qir-pair-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        std::cerr << "qir-pair: cannot write in the data folder " << folder << std::endl;
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

class Storage {
public:
    Storage(const BridgeToolOptions& options, const std::shared_ptr<qirstream::AppSettings>& settings,
            const std::shared_ptr<qirstream::BridgeSettings>& bridgeSettings)
        : filePath(options.BridgeFilePath(*settings)), accessor(filePath, settings, bridgeSettings) {}

    // The stored bridges; false when the file is there but cannot be opened (then nothing may be
    // paired). A damaged file has been kept aside by the accessor.
    bool Load() {
        qirstream::OperationResult result = qirstream::OPERATION_FAILED;
        accessor.Load([&](qirstream::OperationResult loaded, std::shared_ptr<qirstream::QirStreamData> stored) {
            result = loaded;
            data = std::move(stored);
        });
        if (result == qirstream::OPERATION_FAILED_DAMAGED_DATA_KEPT) {
            std::cerr << "qir-pair: the bridge file could not be read; it was kept aside" << std::endl;
        }
        std::error_code error;
        if (result == qirstream::OPERATION_FAILED && std::filesystem::exists(filePath, error)) {
            std::cerr << "qir-pair: the bridge file exists but cannot be read; it is left as it is" << std::endl;
            return false;
        }
        return data != nullptr;
    }

    bool Save(const std::shared_ptr<Bridge>& bridge) {
        data->SetActiveBridge(bridge);
        bool saved = false;
        accessor.Save(data, [&](qirstream::OperationResult result) { saved = result == qirstream::OPERATION_SUCCESS; });
        if (!saved) {
            std::cerr << "qir-pair: could not write the bridge file" << std::endl;
        }
        return saved;
    }

private:
    std::string filePath;
    qirstream::BridgeFileStorageAccessor accessor;
    std::shared_ptr<qirstream::QirStreamData> data;
};

}  // namespace

int Run(int argc, char** argv) {
    BridgeToolOptions options(60);
    std::string appName = "Corvane";
    std::string deviceName = HostName();
    options.AddValue("--app", appName);
    options.AddValue("--device", deviceName);
    if (!options.Parse(argc, argv)) {
        Usage();
        return 2;
    }
    if (!options.TrustRootFile("qir-pair")) {
        return 2;
    }
    auto settings = std::make_shared<qirstream::AppSettings>();
    settings->SetAppName(appName);
    settings->SetDeviceName(deviceName);
    settings->SetStorageEncryptionKey(options.StorageKey());
    auto bridgeSettings = std::make_shared<qirstream::BridgeSettings>();
    auto bridge = std::make_shared<Bridge>(bridgeSettings);
    bridge->SetAddress(options.Ip());

    // Everything the stored pairing needs is checked before the bridge is asked for a key.
    if (!PrepareDataFolder(options.DataFolder())) {
        return 1;
    }
    Storage storage(options, settings, bridgeSettings);
    if (!storage.Load()) {
        return 1;
    }

    int status = 0;
    {
        auto client = std::make_shared<qirstream::BridgeHttpClient>(std::make_shared<qirstream::HttpClient>());
        if (!Identify(*client, bridge)) {
            std::cerr << "qir-pair: no bridge answers at " << options.Ip() << std::endl;
            return 1;
        }
        qirstream::Authenticator authenticator(client);
        switch (Pair(authenticator, bridge, settings, options.TimeoutSeconds())) {
        case PairResult::Paired:
            break;
        case PairResult::NoAnswer:
            std::cerr << "qir-pair: the bridge stopped answering (or its certificate did not verify)" << std::endl;
            return 1;
        case PairResult::TimedOut:
            std::cerr << "qir-pair: the link button was not pressed in time" << std::endl;
            return 1;
        }
        if (!storage.Save(bridge)) {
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
