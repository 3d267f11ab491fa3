// The running program keeps the stored lists of its bridge when a read of them fails on its way:
// build/bin/Corvane in simulator mode connects once (bridge.json then holds the area, its lights,
// the zone and its scene); at the next start the bridge cuts every request for its scenes, the last
// list the read asks for. The program still saves the bridge record after that read (its address
// marked as not answering), but the areas, zones, lights and scenes in the file are those it had.

#include "common/program/ProgramRigTest.h"
#include "common/wait/SanitizerPace.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeFile.h"
#include "qirstream/model/QirStreamData.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <signal.h>

#include <chrono>
#include <string>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

class FailedReadProgramTest : public ProgramWithoutBusesTest {
protected:
    std::string StoredText() const {
        std::string text;
        qirstream::BridgeFile::ReadText(DataFile("bridge.json"), text);
        return text;
    }

    // The active bridge's group and zone lists in the file's text; empty when there are none.
    static std::string ListsOf(const std::string& stored) {
        rapidjson::Document document;
        document.Parse(stored.c_str());
        if (!document.IsObject() || !document.HasMember(qirstream::QirStreamData::BridgesKey))
            return {};
        const rapidjson::Value& bridges = document[qirstream::QirStreamData::BridgesKey];
        if (!bridges.IsArray() || bridges.Empty())
            return {};
        const rapidjson::Value& active = bridges[bridges.Size() - 1];
        std::string lists;
        for (const char* key : {qirstream::Bridge::GroupsKey, qirstream::Bridge::ZonesKey}) {
            if (!active.IsObject() || !active.HasMember(key))
                continue;
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            active[key].Accept(writer);
            lists += buffer.GetString();
        }
        return lists;
    }

    void Quit() {
        ASSERT_EQ(::kill(program.Pid(), SIGTERM), 0);
        const auto exitCode = program.WaitForExit(10s * kSanitizerWaitFactor);
        ASSERT_TRUE(exitCode.has_value()) << ProgramOutput();
    }
};

TEST_F(FailedReadProgramTest, AReadCutBeforeTheScenesLeavesTheStoredListsAsTheyWere) {
    ASSERT_TRUE(StartProgram({"-swr"})) << ProgramOutput();
    {
        RemoteClient client;
        size_t next = 0;
        ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();
    }
    ASSERT_TRUE(WaitUntil([&] { return ListsOf(StoredText()).find("Relax") != std::string::npos; }, 30s))
        << StoredText();
    const std::string before = StoredText();
    const std::string listsBefore = ListsOf(before);
    ASSERT_NE(listsBefore.find("TV area"), std::string::npos) << before;
    ASSERT_NO_FATAL_FAILURE(Quit());

    ASSERT_EQ(simulator->control("POST", "/control/faults", R"({"path":"/vorn/v2/resource/scene","action":"reset"})")
                  .status,
              200);
    ASSERT_TRUE(StartProgram({"-swr"})) << ProgramOutput();
    // The save after the failed read is the first change of the file in this run.
    ASSERT_TRUE(WaitUntil([&] { return StoredText() != before; }, 60s * kSanitizerWaitFactor)) << ProgramOutput();
    const std::string after = StoredText();
    EXPECT_EQ(ListsOf(after), listsBefore) << after;
    EXPECT_NE(simulator->control("GET", "/control/requests").body.find("/vorn/v2/resource/scene"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(Quit());
}

}  // namespace
}  // namespace corvane::test
