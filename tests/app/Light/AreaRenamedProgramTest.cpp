// The area renamed by another application: build/bin/Corvane with its area linked to a zone, and
// the simulator renaming the area through its control API (announced on its event stream) while
// the program runs. The program takes the new name in, but writes nothing back to the bridge: the
// simulator's request log holds no zone rename, while the user's own change made afterwards is
// sent. (At a connect the program brings the zone in line with its area once, name included.)

#include "common/program/ProgramRigTest.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <chrono>
#include <string>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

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

    // The requests of `method` whose path begins with `path` and whose body holds `text`.
    size_t Requests(const std::string& method, const std::string& path, const std::string& text) const {
        rapidjson::Document requests;
        requests.Parse(SimulatorControl("GET", "/control/requests").body.c_str());
        size_t count = 0;
        if (requests.HasParseError() || !requests.IsArray()) return count;
        for (const auto& request : requests.GetArray()) {
            count += request["method"] == method.c_str() && std::string(request["path"].GetString()).rfind(path, 0) == 0 &&
                     std::string(request["body"].GetString()).find(text) != std::string::npos;
        }
        return count;
    }
};

TEST_F(AreaRenamedProgramTest, ANameGivenOnTheBridgeIsNotWrittenBack) {
    ASSERT_TRUE(StartProgram()) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();
    // The linked zone ("Living room") is named after its area at the connect.
    ASSERT_TRUE(WaitUntil([&] { return Requests("PUT", "/vorn/v2/resource/zone/", "TV area") == 1; }, 30s))
        << ProgramOutput();
    const size_t renamesAtConnect = Requests("PUT", "/vorn/v2/resource/zone/", R"("name")");

    for (int rename = 1; rename <= 3; ++rename) {
        SCOPED_TRACE("rename " + std::to_string(rename));
        const std::string name = "Renamed area " + std::to_string(rename);
        const size_t groupReports = OccurrencesOf(ProgramLog(), "ID_GROUPLIST_UPDATED");
        ASSERT_EQ(SimulatorControl("POST", "/control/entertainment/200", R"({"name":")" + name + R"("})").status, 200);
        ASSERT_TRUE(WaitForLog("ID_GROUPLIST_UPDATED", 30s, groupReports + 1)) << ProgramOutput();

        // A change of the user's own goes out behind anything the rename had queued.
        const size_t dimmed = Requests("PUT", "/vorn/v2/resource/", R"("dimming")");
        client.Send(R"({"command":"inc_bri","data":{"step":-10}})");
        ASSERT_TRUE(WaitUntil([&] { return Requests("PUT", "/vorn/v2/resource/", R"("dimming")") > dimmed; }, 30s))
            << ProgramOutput();
        EXPECT_EQ(Requests("PUT", "/vorn/v2/resource/zone/", name), 0u) << ProgramOutput();
    }
    EXPECT_EQ(Requests("PUT", "/vorn/v2/resource/zone/", R"("name")"), renamesAtConnect) << ProgramOutput();
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

}  // namespace
}  // namespace corvane::test
