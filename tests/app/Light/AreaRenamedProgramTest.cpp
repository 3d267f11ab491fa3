// The area renamed by another application: build/bin/Corvane with its area linked to a zone, and
// the simulator renaming the area through its control API (announced on its event stream) while
// the program runs. The linked zone follows the area: one zone rename to the new name per rename,
// sent at the refresh that follows it (before a change the user makes afterwards), and nothing is
// written to the area itself.

#include "common/program/ProgramRigTest.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

struct BridgeRequest {
    std::string method;
    std::string path;
    int64_t seq = 0;
};

class AreaRenamedProgramTest : public ProgramWithoutBusesTest {
protected:
    void EditConfiguration(rapidjson::Document& config) override {
        rapidjson::Document state;
        state.Parse(SimulatorControl("GET", "/control/state").body.c_str());
        ASSERT_TRUE(state.IsObject());
        auto& allocator = config.GetAllocator();
        rapidjson::Value group(rapidjson::kObjectType);
        group.AddMember("Id", rapidjson::Value(state["areas"][0]["v2id"].GetString(), allocator), allocator);
        group.AddMember("Brightness", 1.0, allocator);
        group.AddMember("LinkedZoneId", rapidjson::Value(state["zones"][0]["v2id"].GetString(), allocator), allocator);
        group.AddMember("BridgeId", "", allocator);
        config["Core"]["EntertainmentGroup"].PushBack(group, allocator);
    }

    // The requests (any method but GET) whose path begins with `path` and whose body holds `text`.
    std::vector<BridgeRequest> Writes(const std::string& path, const std::string& text) const {
        rapidjson::Document requests;
        requests.Parse(SimulatorControl("GET", "/control/requests").body.c_str());
        std::vector<BridgeRequest> found;
        if (requests.HasParseError() || !requests.IsArray()) return found;
        for (const auto& request : requests.GetArray()) {
            const std::string requestPath = request["path"].GetString();
            if (request["method"] != "GET" && requestPath.rfind(path, 0) == 0 && request.HasMember("body") &&
                std::string(request["body"].GetString()).find(text) != std::string::npos) {
                found.push_back({request["method"].GetString(), requestPath, request["seq"].GetInt64()});
            }
        }
        return found;
    }

    std::string ZoneName() const {
        rapidjson::Document state;
        state.Parse(SimulatorControl("GET", "/control/state").body.c_str());
        return state.IsObject() ? state["zones"][0]["name"].GetString() : "";
    }
};

TEST_F(AreaRenamedProgramTest, TheLinkedZoneFollowsEachRenameAndTheAreaIsNotWritten) {
    const std::string zonePath = "/vorn/v2/resource/zone/";
    ASSERT_TRUE(StartProgram()) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();
    // The linked zone ("Living room") is named after its area at the connect.
    ASSERT_TRUE(WaitUntil([&] { return Writes(zonePath, "TV area").size() == 1; }, 30s)) << ProgramOutput();

    for (int rename = 1; rename <= 3; ++rename) {
        SCOPED_TRACE("rename " + std::to_string(rename));
        const std::string name = "Renamed area " + std::to_string(rename);
        ASSERT_EQ(SimulatorControl("POST", "/control/entertainment/200", R"({"name":")" + name + R"("})").status, 200);
        ASSERT_TRUE(WaitUntil([&] { return !Writes("/", name).empty(); }, 30s))
            << "the zone kept the area's old name\n"
            << ProgramOutput();

        // A change of the user's own goes out behind anything the rename had queued.
        const size_t dimmed = Writes("/vorn/v2/resource/", R"("dimming")").size();
        client.Send(R"({"command":"inc_bri","data":{"step":-10}})");
        ASSERT_TRUE(WaitUntil([&] { return Writes("/vorn/v2/resource/", R"("dimming")").size() > dimmed; }, 30s))
            << ProgramOutput();
        const auto named = Writes("/", name);
        ASSERT_EQ(named.size(), 1u) << "one rename, of the zone alone\n" << ProgramOutput();
        EXPECT_EQ(named[0].method, "PUT");
        EXPECT_EQ(named[0].path.rfind(zonePath, 0), 0u) << named[0].path;
        EXPECT_LT(named[0].seq, Writes("/vorn/v2/resource/", R"("dimming")").back().seq);
        EXPECT_EQ(ZoneName(), name);
    }
    EXPECT_TRUE(Writes("/vorn/v2/resource/entertainment_configuration/", R"("name")").empty()) << ProgramOutput();
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

}  // namespace
}  // namespace corvane::test
