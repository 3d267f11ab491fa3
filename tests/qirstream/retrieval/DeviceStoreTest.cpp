// The device store answers which device lists a service from its index: the index must follow
// every change of the devices, or a lamp would be given another's model, connectivity or none.

#include "qirstream/retrieval/DeviceStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace qirstream {
namespace {

using support::JSONNode;

JSONNode Device(const std::string& id, const std::string& services) {
    return JSONNode::parse(R"({"id":")" + id + R"(","services":)" + services + "}");
}

TEST(DeviceStoreTest, TheDeviceOfAServiceFollowsEveryChangeOfTheDevices) {
    struct Step {
        const char* name;
        std::function<void(DeviceStore&)> change;
        // Service id to the device expected to list it ("" for none).
        std::map<std::string, std::string> devices;
    } steps[] = {
        {"two devices",
         [](DeviceStore& store) {
             store.Put("d1", Device("d1", R"([{"rid":"l1","rtype":"light"},{"rid":"c1","rtype":"zigbee_connectivity"}])"));
             store.Put("d2", Device("d2", R"([{"rid":"l2","rtype":"light"}])"));
         },
         {{"l1", "d1"}, {"c1", "d1"}, {"l2", "d2"}, {"d1", ""}, {"", ""}}},
        {"a device put again lists other services",
         [](DeviceStore& store) { store.Put("d1", Device("d1", R"([{"rid":"l3","rtype":"light"}])")); },
         {{"l1", ""}, {"c1", ""}, {"l3", "d1"}, {"l2", "d2"}}},
        {"a second device lists a service: the one put last answers",
         [](DeviceStore& store) {
             store.Put("d3", Device("d3", R"([{"rid":"l3","rtype":"light"},{"rid":"l3","rtype":"light"}])"));
         },
         {{"l3", "d3"}}},
        {"it goes, and the first answers again",
         [](DeviceStore& store) { store.Erase("d3"); }, {{"l3", "d1"}}},
        {"an erased device lists nothing", [](DeviceStore& store) { store.Erase("d2"); }, {{"l2", ""}}},
        {"services as an object's members; a rid that is not a text lists nothing",
         [](DeviceStore& store) {
             store.Put("d4", Device("d4", R"({"a":{"rid":"l4","rtype":"light"},"b":{"rid":7},"c":{"rtype":"button"}})"));
         },
         {{"l4", "d4"}, {"7", ""}}},
        {"a device without services", [](DeviceStore& store) { store.Put("d4", JSONNode::parse(R"({"id":"d4"})")); },
         {{"l4", ""}}},
        {"cleared", [](DeviceStore& store) { store.Clear(); }, {{"l3", ""}}},
    };
    DeviceStore store;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(store);
        for (const auto& [service, device] : step.devices) {
            EXPECT_EQ(store.DeviceOf(service), device) << service;
        }
    }
    EXPECT_TRUE(store.Devices().empty());
}

TEST(DeviceStoreTest, ACopyAnswersFromItsOwnDevices) {
    DeviceStore original;
    original.Put("d1", Device("d1", R"([{"rid":"l1","rtype":"light"}])"));
    DeviceStore copy = original;
    DeviceStore assigned;
    assigned = original;
    original.Erase("d1");
    EXPECT_EQ(original.DeviceOf("l1"), "");
    EXPECT_EQ(copy.DeviceOf("l1"), "d1");
    EXPECT_EQ(assigned.DeviceOf("l1"), "d1");
    // A moved store takes its index along.
    DeviceStore moved = std::move(copy);
    moved.Erase("d1");
    EXPECT_EQ(moved.DeviceOf("l1"), "");
    EXPECT_EQ(moved.Find("d1"), nullptr);
    ASSERT_NE(assigned.Find("d1"), nullptr);
    EXPECT_EQ(assigned.Find("d1")->get("id").as_string(), "d1");
}

}  // namespace
}  // namespace qirstream
