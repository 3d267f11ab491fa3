// The model of a bridge that fills every resource type to its bound with resources whose read
// lists are full, and the small messages such a bridge can send after: each message is to cost
// what it changes, not the bridge's size.

#include "common/events/BoundsFillMessages.h"

#include "qirstream/model/BridgeSettings.h"
#include "qirstream/retrieval/GroupResourceHandlers.h"
#include "qirstream/retrieval/IResourceHandlerHost.h"
#include "qirstream/retrieval/LightResourceHandlers.h"
#include "qirstream/retrieval/ResourceShape.h"
#include "qirstream/retrieval/ResourceStores.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace qirstream;
using support::JSONNode;

class Host : public IResourceHandlerHost {
public:
    std::shared_ptr<Bridge> GetBridge() const override { return bridge; }
    bool IsFeedbackEnabled() const override { return true; }
    void SendFeedback(FeedbackMessage::Id) override {}
    void QueueFeedback(FeedbackMessage::Id) override {}
    std::string GetOwnerName(const std::string& applicationId, const std::string&) override { return applicationId; }

    std::shared_ptr<Bridge> bridge =
        std::make_shared<Bridge>("", "127.0.0.1", true, std::make_shared<BridgeSettings>());
};

// The handlers of one retrieval, fed messages of one resource type each, as the retriever feeds them.
class Model {
public:
    Model() {
        Apply(R"([{"type":"add","data":[{"id":"z0","type":"zone","metadata":{"name":"Z"}}]}])");
    }

    void Fill() {
        corvane::test::BoundsFillMessages fill(
            {ResourceLimits::MaxDevices, ResourceLimits::MaxZigbeeConnectivities, ResourceLimits::MaxEntertainments,
             ResourceLimits::MaxLights, ResourceLimits::MaxZones - 1, ResourceLimits::MaxEntertainmentConfigurations,
             ResourceLimits::MaxScenes},
            {ResourceShape::MaxServices, ResourceShape::MaxGradientPoints, ResourceShape::MaxZoneLamps,
             ResourceShape::MaxListEntries, ResourceShape::MaxAreaEntries, ResourceShape::MaxListEntries},
            "z0", ResourceLimits::MaxResourceBytes - 512, corvane::test::BoundsFillMessages::Filler::ReadLists);
        for (std::string message = fill.Next(); !message.empty(); message = fill.Next()) {
            Apply(message);
        }
    }

    void Apply(const std::string& message) {
        JSONNode events = JSONNode::parse(message);
        lights.BeginLightUpdates();
        for (JSONNode& event : events) {
            const bool add = event.get("type") == "add";
            JSONNode* data = event.find("data");
            if (!data) {
                continue;
            }
            for (JSONNode& resource : *data) {
                const std::string type = resource.get("type").as_string();
                if (stores.limits.Trim(resource, type)) {
                    Handle(type, add, resource);
                }
            }
        }
        lights.EndLightUpdates();
        stores.limits.ReportLeftOut();
    }

private:
    void Handle(const std::string& type, bool add, const JSONNode& resource) {
        if (type == "device") {
            lights.AddDevice(resource);
        } else if (type == "zigbee_connectivity") {
            lights.AddZigbeeConnectivity(resource);
        } else if (type == "entertainment") {
            lights.AddEntertainment(resource);
        } else if (type == "light") {
            add ? lights.AddLight(resource) : lights.UpdateLight(resource);
        } else if (type == "zone") {
            add ? groups.AddZone(resource) : groups.UpdateZone(resource);
        } else if (type == "entertainment_configuration") {
            groups.AddEntertainmentConfiguration(resource);
        } else if (type == "scene") {
            groups.AddScene(resource);
        }
    }

    Host host;
    ResourceStores stores;
    LightResourceHandlers lights{stores, host};
    GroupResourceHandlers groups{stores, host, false};
};

// Some 400 MB of events. Target: well under 10 s, and each resource's cost not more the more the
// model holds.
void FillEveryBound(benchmark::State& state) {
    for (auto _ : state) {
        Model model;
        model.Fill();
    }
}
BENCHMARK(FillEveryBound)->Unit(benchmark::kSecond)->Iterations(1);

// A zone renamed, then a lamp of it dimmed, on the filled model: the zone list is replaced, so the
// lamp's holders follow it. Target: under 1 ms per pair (it was some 14 ms when the holders of
// every lamp were found anew after each replaced list).
void ZoneThenLampUpdate(benchmark::State& state) {
    static Model filled;
    static const bool once = (filled.Fill(), true);
    benchmark::DoNotOptimize(once);
    int round = 0;
    for (auto _ : state) {
        const std::string n = std::to_string(++round % 100);
        filled.Apply(R"([{"type":"update","data":[{"id":"z5","type":"zone","metadata":{"name":"N)" + n + R"("}}]}])");
        filled.Apply(R"([{"type":"update","data":[{"id":"l5","type":"light","dimming":{"brightness":)" + n + "}}]}]");
    }
}
BENCHMARK(ZoneThenLampUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
