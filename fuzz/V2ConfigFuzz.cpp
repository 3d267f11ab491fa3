// The version 2 configuration reader: one resource answer (or several, concatenated by the
// seeds into {"data":[...]}) read into a bridge, then the same resources again as update and
// delete events, as a live bridge would send them.
#include "V2Handlers.h"

#include "support/json/JSONReader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const support::JSONParseResult answer =
        support::JSONReader::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!answer.ok) {
        return 0;
    }
    for (const bool activationOverride : {false, true}) {
        corvane::fuzz::V2Handlers handlers(activationOverride);
        handlers.LoadAnswer(answer.node);
        handlers.CheckBridgeRoundTrip();
        for (const char* eventType : {"update", "delete"}) {
            support::JSONNode events = support::JSONNode::make_array();
            support::JSONNode event = support::JSONNode::make_object();
            event.push_back(support::JSONNode::make_string("type", eventType));
            support::JSONNode list = answer.node.get("data");
            list.set_name("data");
            event.push_back(list);
            events.push_back(event);
            handlers.ApplyEvents(events);
            handlers.CheckBridgeRoundTrip();
        }
    }
    return 0;
}
