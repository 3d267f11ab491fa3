// qir-config: reads the whole configuration of a paired bridge and prints it as JSON.
//
// Usage: qir-config --ip <addr[:port]> --data <folder> [options]
//   --root <file>         PEM file with extra bridge root certificates to trust
//   --storage-key <text>  the storage key the bridge file was enciphered with
//   --timeout <seconds>   how long to wait for the configuration (default 30)
//   --watch               keep the bridge's event stream open and print every change
//                         (feedback id and the values that changed) until interrupted; after
//                         10 s without a change the bridge is asked for its public
//                         configuration, and watching ends when it does not answer
//
// The bridge (with its application key) comes from the bridge file that
// qir-pair wrote into the folder. A bridge that speaks the version 2 API is
// read through its resource API, any other through version 1. The keys are
// never printed.
#include "qirstream/bridge/BridgeFileStorageAccessor.h"
#include "qirstream/bridge/BridgeHttpClient.h"
#include "qirstream/bridge/HttpClient.h"
#include "qirstream/model/AppSettings.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/QirStreamData.h"
#include "qirstream/retrieval/BridgeConfigRetriever.h"
#include "qirstream/retrieval/ConfigRetriever.h"
#include "support/http/HttpRequest.h"
#include "support/json/JSONNode.h"
#include "tools/common/BridgeToolOptions.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <iostream>
#include <mutex>
#include <set>

namespace {

using corvane::tools::BridgeToolOptions;
using qirstream::Bridge;
using support::JSONNode;

std::atomic<bool> interrupted{false};

void Usage() {
    std::cerr << "usage: qir-config --ip <addr[:port]> --data <folder> [--root <pem file>] [--storage-key <text>]"
                 " [--timeout <seconds>] [--watch]\n";
}

// The stored bridge at the address (with its port when one is given), else the active one.
std::shared_ptr<Bridge> LoadBridge(const BridgeToolOptions& options) {
    auto settings = std::make_shared<qirstream::AppSettings>();
    settings->SetStorageEncryptionKey(options.StorageKey());
    qirstream::BridgeFileStorageAccessor storage(options.BridgeFilePath(*settings), settings,
                                                 std::make_shared<qirstream::BridgeSettings>());
    std::shared_ptr<qirstream::QirStreamData> data;
    storage.Load([&](qirstream::OperationResult result, std::shared_ptr<qirstream::QirStreamData> stored) {
        if (result == qirstream::OPERATION_SUCCESS) {
            data = std::move(stored);
        }
    });
    if (!data) {
        return nullptr;
    }
    std::shared_ptr<Bridge> found;
    if (data->GetBridges()) {
        for (const auto& bridge : *data->GetBridges()) {
            if (bridge && bridge->HasAddress(options.Ip())) {
                found = bridge;
                break;
            }
        }
    }
    if (!found) {
        found = data->GetActiveBridge();
    }
    if (found && !found->GetBridgeSettings()) {
        found->SetBridgeSettings(std::make_shared<qirstream::BridgeSettings>());
    }
    if (found) {
        // The address given wins: a simulator's port changes from run to run.
        found->SetAddress(options.Ip());
    }
    return found;
}

JSONNode Position(const qirstream::Location& location) {
    JSONNode position = JSONNode::make_array("position");
    position.push_back(JSONNode::make_number("", location.GetX()));
    position.push_back(JSONNode::make_number("", location.GetY()));
    position.push_back(JSONNode::make_number("", location.GetZ()));
    return position;
}

JSONNode LightSummary(const qirstream::Light& light, bool withPosition) {
    JSONNode node = JSONNode::make_object();
    node.push_back(JSONNode::make_string("id", light.GetId()));
    node.push_back(JSONNode::make_string("name", light.GetName()));
    if (withPosition) {
        node.push_back(Position(light.GetPosition()));
    }
    return node;
}

JSONNode BridgeNode(const Bridge& bridge) {
    JSONNode node = JSONNode::make_object("bridge");
    node.push_back(JSONNode::make_string("id", bridge.GetId()));
    node.push_back(JSONNode::make_string("name", bridge.GetName()));
    node.push_back(JSONNode::make_string("modelId", bridge.GetModelId()));
    node.push_back(JSONNode::make_string("swversion", bridge.GetSwversion()));
    node.push_back(JSONNode::make_bool("vornV2", bridge.IsVornV2()));
    node.push_back(JSONNode::make_integer("maxStreamingSessions", bridge.GetMaxNoStreamingSessions()));
    node.push_back(JSONNode::make_bool("busy", bridge.IsBusy()));
    node.push_back(JSONNode::make_string("selectedGroup", bridge.IsGroupSelected() ? bridge.GetSelectedGroup() : ""));
    return node;
}

JSONNode GroupNode(const qirstream::Group& group) {
    JSONNode node = JSONNode::make_object();
    node.push_back(JSONNode::make_string("id", group.GetId()));
    node.push_back(JSONNode::make_string("name", group.GetName()));
    node.push_back(JSONNode::make_string("class", qirstream::Group::GroupClassToText(group.GetClassType())));
    node.push_back(JSONNode::make_bool("active", group.IsActive()));
    node.push_back(JSONNode::make_string("owner", group.GetOwnerName()));
    JSONNode channels = JSONNode::make_array("channels");
    if (const auto groupChannels = group.GetLights()) {
        for (const auto& channel : *groupChannels) {
            JSONNode entry = LightSummary(*channel, true);
            JSONNode members = JSONNode::make_array("lights");
            const auto& map = group.GetChannelToPhysicalLightsMap();
            if (map && map->count(channel->GetId())) {
                for (const auto& lightId : map->at(channel->GetId())) {
                    members.push_back(JSONNode::make_string("", lightId));
                }
            }
            entry.push_back(members);
            channels.push_back(entry);
        }
    }
    node.push_back(channels);
    JSONNode lights = JSONNode::make_array("lights");
    if (const auto groupLights = group.GetPhysicalLights()) {
        for (const auto& light : *groupLights) {
            lights.push_back(LightSummary(*light, true));
        }
    }
    node.push_back(lights);
    return node;
}

JSONNode ZoneNode(const qirstream::Zone& zone) {
    JSONNode node = JSONNode::make_object();
    node.push_back(JSONNode::make_string("id", zone.GetId()));
    node.push_back(JSONNode::make_string("name", zone.GetName()));
    JSONNode lights = JSONNode::make_array("lights");
    if (const auto zoneLights = zone.GetPhysicalLights()) {
        for (const auto& light : *zoneLights) {
            lights.push_back(JSONNode::make_string("", light->GetId()));
        }
    }
    node.push_back(lights);
    JSONNode scenes = JSONNode::make_array("scenes");
    if (const auto zoneScenes = zone.GetScenes()) {
        for (const auto& scene : *zoneScenes) {
            JSONNode entry = JSONNode::make_object();
            entry.push_back(JSONNode::make_string("id", scene->GetId().empty() ? scene->GetTag() : scene->GetId()));
            entry.push_back(JSONNode::make_string("name", scene->GetName()));
            scenes.push_back(entry);
        }
    }
    node.push_back(scenes);
    return node;
}

void AddLight(JSONNode& lights, std::set<std::string>& seen, const qirstream::Light& light) {
    if (!seen.insert(light.GetId()).second) {
        return;
    }
    JSONNode node = JSONNode::make_object();
    node.push_back(JSONNode::make_string("id", light.GetId()));
    node.push_back(JSONNode::make_string("name", light.GetName()));
    node.push_back(JSONNode::make_string("model", light.GetModel()));
    node.push_back(JSONNode::make_bool("reachable", light.IsReachable()));
    node.push_back(JSONNode::make_bool("on", light.IsOn()));
    node.push_back(JSONNode::make_number("brightness", light.GetBrightness()));
    lights.push_back(node);
}

JSONNode Describe(const Bridge& bridge) {
    JSONNode root = JSONNode::make_object();
    root.push_back(BridgeNode(bridge));
    JSONNode groups = JSONNode::make_array("entertainmentConfigurations");
    JSONNode zones = JSONNode::make_array("zones");
    JSONNode lights = JSONNode::make_array("lights");
    std::set<std::string> seen;
    if (const auto bridgeGroups = bridge.GetGroups()) {
        for (const auto& group : *bridgeGroups) {
            groups.push_back(GroupNode(*group));
            if (const auto groupLights = group->GetPhysicalLights()) {
                for (const auto& light : *groupLights) {
                    AddLight(lights, seen, *light);
                }
            }
        }
    }
    if (const auto bridgeZones = bridge.GetZones()) {
        for (const auto& zone : *bridgeZones) {
            zones.push_back(ZoneNode(*zone));
            if (const auto zoneLights = zone->GetPhysicalLights()) {
                for (const auto& light : *zoneLights) {
                    AddLight(lights, seen, *light);
                }
            }
        }
    }
    root.push_back(groups);
    root.push_back(zones);
    root.push_back(lights);
    return root;
}

// Prints every value that differs between two descriptions, as "path: old -> new".
void PrintChanges(const JSONNode& before, const JSONNode& after, const std::string& path) {
    if (before.is_container() && after.type() == before.type()) {
        std::set<std::string> seen;
        const std::size_t count = std::max(before.size(), after.size());
        for (std::size_t index = 0; index < count; ++index) {
            if (before.is_array()) {
                const std::string at = path + "[" + std::to_string(index) + "]";
                PrintChanges(index < before.size() ? before.at(index) : JSONNode(),
                             index < after.size() ? after.at(index) : JSONNode(), at);
                continue;
            }
            for (const JSONNode* side : {&before, &after}) {
                if (index < side->size() && seen.insert(side->at(index).name()).second) {
                    const std::string& name = side->at(index).name();
                    const JSONNode* old = before.find(name);
                    const JSONNode* now = after.find(name);
                    PrintChanges(old ? *old : JSONNode(), now ? *now : JSONNode(),
                                 path.empty() ? name : path + "." + name);
                }
            }
        }
        return;
    }
    if (before != after) {
        std::cout << "  " << path << ": " << (before.is_null() ? "-" : before.write()) << " -> "
                  << (after.is_null() ? "-" : after.write()) << std::endl;
    }
}

// How long the event stream may be quiet before the bridge is asked whether it still answers:
// a bridge that has frozen, or gone from the network without closing the connection, sends
// nothing more and never ends the stream.
constexpr auto QuietBeforeProbe = std::chrono::seconds(10);

// The longest wait for that answer, in seconds.
constexpr int ProbeTimeoutSeconds = 5;

// Whether the bridge answers a request for its public configuration in time.
bool BridgeAnswers(qirstream::IBridgeHttpClient& client, const std::shared_ptr<Bridge>& bridge) {
    const auto answer = client.ExecuteHttpRequest(
        bridge, "GET", bridge->GetBaseUrl() + "/api/nouser/config", "", false,
        [](std::shared_ptr<qirstream::HttpRequestInfo> request) { request->SetRequestTimeout(ProbeTimeoutSeconds); });
    return answer && answer->GetSuccess() && answer->GetStatusCode() == 200;
}

// Prints each feedback message and what changed with it, until interrupted, the stream fails or
// the bridge stops answering.
int Watch(std::deque<qirstream::FeedbackMessage::Id>& queue, std::mutex& mutex, std::condition_variable& arrived,
          const std::shared_ptr<Bridge>& bridge, qirstream::IBridgeHttpClient& client) {
    JSONNode last = Describe(*bridge);
    std::cout << "watching the event stream; interrupt to stop" << std::endl;
    auto lastHeard = std::chrono::steady_clock::now();
    while (!interrupted) {
        std::unique_lock<std::mutex> lock(mutex);
        arrived.wait_for(lock, std::chrono::milliseconds(100), [&] { return !queue.empty(); });
        if (!queue.empty()) {
            lastHeard = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - lastHeard >= QuietBeforeProbe) {
            lock.unlock();
            if (!BridgeAnswers(client, bridge)) {
                std::cerr << "qir-config: the bridge does not answer" << std::endl;
                return 1;
            }
            lastHeard = std::chrono::steady_clock::now();
            continue;
        }
        while (!queue.empty()) {
            const auto id = queue.front();
            queue.pop_front();
            lock.unlock();
            std::cout << "feedback " << static_cast<int>(id) << " " << qirstream::FeedbackMessage::IdName(id)
                      << std::endl;
            const JSONNode now = Describe(*bridge);
            PrintChanges(last, now, "");
            last = now;
            if (id == qirstream::FeedbackMessage::ID_INVALID_EVENTING_CONNECTION) {
                std::cerr << "qir-config: the event stream ended" << std::endl;
                return 1;
            }
            lock.lock();
        }
    }
    return 0;
}

}  // namespace

int Run(int argc, char** argv) {
    BridgeToolOptions options(30);
    bool watch = false;
    options.AddFlag("--watch", watch);
    if (!options.Parse(argc, argv)) {
        Usage();
        return 2;
    }
    if (!options.TrustRootFile("qir-config")) {
        return 2;
    }
    const std::shared_ptr<Bridge> stored = LoadBridge(options);
    if (!stored) {
        std::cerr << "qir-config: no paired bridge in " << options.DataFolder() << std::endl;
        return 1;
    }

    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    qirstream::OperationResult outcome = qirstream::OPERATION_FAILED;
    std::shared_ptr<Bridge> retrieved;
    int status = 0;
    std::deque<qirstream::FeedbackMessage::Id> changes;
    std::condition_variable changed;
    {
        auto client = std::make_shared<qirstream::BridgeHttpClient>(std::make_shared<qirstream::HttpClient>());
        std::shared_ptr<qirstream::IConfigRetriever> retriever;
        if (stored->IsVornV2()) {
            retriever = std::make_shared<qirstream::BridgeConfigRetriever>(client, true);
        } else {
            retriever = std::make_shared<qirstream::ConfigRetriever>(client, true, 1);
        }
        const bool started = retriever->Execute(
            stored,
            [&](qirstream::OperationResult result, std::shared_ptr<Bridge> bridge) {
                std::lock_guard<std::mutex> lock(mutex);
                outcome = result;
                retrieved = std::move(bridge);
                finished = true;
                done.notify_all();
            },
            [&](const qirstream::FeedbackMessage& message) {
                std::lock_guard<std::mutex> lock(mutex);
                changes.push_back(message.GetId());
                changed.notify_all();
            });
        std::unique_lock<std::mutex> lock(mutex);
        if (!started ||
            !done.wait_for(lock, std::chrono::seconds(options.TimeoutSeconds()), [&] { return finished; })) {
            std::cerr << "qir-config: no configuration from " << options.Ip() << " in time" << std::endl;
            status = 1;
        } else if (outcome != qirstream::OPERATION_SUCCESS) {
            std::cerr << "qir-config: the configuration could not be read"
                      << (retrieved && !retrieved->IsAuthorized() ? " (the application key is not accepted)" : "")
                      << std::endl;
            status = 1;
        } else {
            std::cout << Describe(*retrieved).write_formatted() << std::endl;
            if (watch) {
                std::signal(SIGINT, [](int) { interrupted = true; });
                std::signal(SIGTERM, [](int) { interrupted = true; });
                lock.unlock();
                status = Watch(changes, mutex, changed, retrieved, *client);
            }
        }
    }
    return status;
}

int main(int argc, char** argv) {
    const int status = Run(argc, argv);
    // Ends the HTTP layer's worker and frees its TLS state before the process exits.
    support::HttpRequest::set_default_http_client(nullptr);
    return status;
}
