#pragma once

// The version 2 resource handlers with a bridge of their own, fed the way the retriever feeds
// them: resource answers as additions, event-stream messages bucketed by resource and event type,
// each resource cut down to its bounds first and the light updates' group state worked out once.
#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeSettings.h"
#include "qirstream/retrieval/GroupResourceHandlers.h"
#include "qirstream/retrieval/IResourceHandlerHost.h"
#include "qirstream/retrieval/LightResourceHandlers.h"
#include "qirstream/retrieval/ResourceNameLimit.h"
#include "qirstream/retrieval/ResourceStores.h"
#include "support/json/JSONNode.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace corvane::fuzz {

class V2Handlers : public qirstream::IResourceHandlerHost {
public:
    explicit V2Handlers(bool activationOverride)
        : bridge(std::make_shared<qirstream::Bridge>("", "127.0.0.1", true, std::make_shared<qirstream::BridgeSettings>()))
        , lights(stores, *this)
        , groups(stores, *this, activationOverride)
    {
    }

    std::shared_ptr<qirstream::Bridge> GetBridge() const override { return bridge; }
    bool IsFeedbackEnabled() const override { return true; }
    void SendFeedback(qirstream::FeedbackMessage::Id) override {}
    void QueueFeedback(qirstream::FeedbackMessage::Id) override {}
    std::string GetOwnerName(const std::string& applicationId, const std::string&) override { return applicationId; }

    // One answer of the resource API ({"data":[...]}), every element an addition of its type.
    void LoadAnswer(const support::JSONNode& answer)
    {
        std::vector<std::pair<std::string, const support::JSONNode*>> additions;
        for (const auto& resource : answer.get("data")) {
            additions.emplace_back("add", &resource);
        }
        Apply(additions);
    }

    // One event-stream message: an array of events, each with its "type" and its "data" list.
    void ApplyEvents(const support::JSONNode& events)
    {
        std::vector<std::pair<std::string, const support::JSONNode*>> changes;
        for (const auto& event : events) {
            const std::string eventType = event.get("type").as_string();
            for (const auto& resource : event.get("data")) {
                changes.emplace_back(eventType, &resource);
            }
        }
        Apply(changes);
    }

    // The bridge that the handlers built must write text that reads back.
    void CheckBridgeRoundTrip() const
    {
        qirstream::Bridge copy(bridge->GetBridgeSettings());
        if (!copy.DeserializeFromString(bridge->SerializeToString())) {
            std::abort();
        }
    }

private:
    using Handler = std::function<void(const support::JSONNode&)>;
    using Changes = std::vector<std::pair<std::string, const support::JSONNode*>>;

    void Apply(const Changes& changes)
    {
        std::map<std::string, std::vector<std::pair<std::string, support::JSONNode>>> buckets;
        for (const auto& [eventType, resource] : changes) {
            const std::string type = resource->get("type").as_string();
            support::JSONNode kept = *resource;
            qirstream::ResourceNameLimit::Apply(kept);
            if (stores.limits.Trim(kept, type)) {
                buckets[type].emplace_back(eventType, std::move(kept));
            }
        }
        auto apply = [&](const std::string& type, const Handler& add, const Handler& update, const Handler& remove) {
            for (const auto& [eventType, resource] : buckets[type]) {
                const Handler& handler = eventType == "add" ? add : eventType == "update" ? update
                    : eventType == "delete"                                                 ? remove
                                                                                            : Handler();
                if (handler) {
                    handler(resource);
                }
            }
        };
        auto& l = lights;
        auto& g = groups;
        l.BeginLightUpdates();
        apply("device", [&](auto& r) { l.AddDevice(r); }, [&](auto& r) { l.UpdateDevice(r); },
            [&](auto& r) { l.DeleteDevice(r); });
        apply("zigbee_connectivity", [&](auto& r) { l.AddZigbeeConnectivity(r); },
            [&](auto& r) { l.UpdateZigbeeConnectivity(r); }, [&](auto& r) { l.DeleteZigbeeConnectivity(r); });
        apply("bridge", [&](auto& r) { l.AddBridge(r); }, nullptr, nullptr);
        apply("entertainment", [&](auto& r) { l.AddEntertainment(r); }, nullptr,
            [&](auto& r) { l.DeleteEntertainment(r); });
        apply("light", [&](auto& r) { l.AddLight(r); }, [&](auto& r) { l.UpdateLight(r); },
            [&](auto& r) { l.DeleteLight(r); });
        l.EndLightUpdates();
        apply("zone", [&](auto& r) { g.AddZone(r); }, [&](auto& r) { g.UpdateZone(r); },
            [&](auto& r) { g.DeleteZone(r); });
        apply("entertainment_configuration", [&](auto& r) { g.AddEntertainmentConfiguration(r); },
            [&](auto& r) { g.UpdateEntertainmentConfiguration(r); },
            [&](auto& r) { g.DeleteEntertainmentConfiguration(r); });
        apply("scene", [&](auto& r) { g.AddScene(r); }, [&](auto& r) { g.UpdateScene(r); },
            [&](auto& r) { g.DeleteScene(r); });
    }

    std::shared_ptr<qirstream::Bridge> bridge;
    qirstream::ResourceStores stores;
    qirstream::LightResourceHandlers lights;
    qirstream::GroupResourceHandlers groups;
};

}  // namespace corvane::fuzz
