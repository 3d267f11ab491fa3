// The running program while its bridge (here the simulator, whose event stream carries what the
// test pushes) announces every resource type filled to the model's bound, each resource just under
// 64 KB of tiny members inside its "metadata", of full lists the program reads or of long texts,
// every one naming lamps: the program's resident memory (VmRSS of build/bin/Corvane, read from
// outside) grows by a fraction of what the announcements hold, and the many messages over a bound
// that follow leave one log line per type a minute, not one each.

#include "common/events/BoundsFillMessages.h"
#include "common/program/ProgramRigTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

constexpr int64_t kMiB = 1024 * 1024;
// The model's bounds (qirstream's ResourceLimits) and a resource just under its 64 KB.
const BoundsFillMessages::Counts kBounds = {1024, 1024, 1024, 512, 512, 256, 2048};
// And of the lists it reads (qirstream's ResourceShape).
const BoundsFillMessages::Lists kLists = {32, 8, 64, 128, 32, 128};
constexpr std::size_t kResourceBytes = 64 * 1024 - 512;
// The simulator's control API takes a body of up to 1 MiB.
constexpr std::size_t kMessageBytes = 1000 * 1000;
// What the model may grow by with every type at its bound: the announcements hold some 400 MB.
constexpr int64_t kFilledBar = 200 * kMiB;
// Messages over the scene bound after the fill, ten new scenes of a lamp each.
constexpr int kFloodMessages = 100;

struct FillCase {
    const char* name;
    BoundsFillMessages::Filler filler;
    // The line of the scenes' bound that the fill reaches.
    const char* sceneLine;
};

void PrintTo(const FillCase& fillCase, std::ostream* out) {
    *out << fillCase.name;
}

class ModelBoundsProgramTest : public ProgramMemoryTest, public ::testing::WithParamInterface<FillCase> {
protected:
    bool Push(const std::string& message) { return SimulatorControl("POST", "/control/events", message).status == 200; }

    // Waits until the program has taken in every message pushed so far: it applies the bridge's
    // messages in order, so once it logs that the device of the update that follows them is not
    // known, it has taken in everything before it.
    bool Applied() {
        const std::string marker = "marker-" + std::to_string(++markers);
        return Push(R"([{"type":"update","data":[{"id":")" + marker +
                    R"(","type":"device","metadata":{"name":"M"}}]}])") &&
               WaitUntil([&] { return OccurrencesOf(ProgramLog(), "UpdateDevice: device not found: " + marker) > 0; },
                         120s);
    }

    int markers = 0;
};

std::string InMiB(int64_t bytes) {
    return std::to_string(bytes / kMiB) + " MiB";
}

TEST_P(ModelBoundsProgramTest, EveryTypeFilledToItsBoundCostsLittleMemoryAndIsLoggedOnceAMinute) {
    ASSERT_TRUE(StartProgram()) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();
    ASSERT_TRUE(Applied()) << ProgramOutput();
    const int64_t idle = ProgramResidentBytes();

    const auto firstPush = std::chrono::steady_clock::now();
    BoundsFillMessages fill(kBounds, kLists, "z1", kResourceBytes, GetParam().filler, kMessageBytes);
    int messages = 0;
    for (std::string message = fill.Next(); !message.empty(); message = fill.Next(), ++messages) {
        ASSERT_TRUE(Push(message)) << "message " << messages;
    }
    for (int message = 0; message < kFloodMessages; ++message) {
        std::string scenes;
        for (int scene = 0; scene < 10; ++scene) {
            const std::string id = "flood-" + std::to_string(message * 10 + scene);
            scenes += std::string(scene ? "," : "") + R"({"id":")" + id + R"(","id_v1":"/scenes/)" + id +
                      R"(","type":"scene","metadata":{"name":"Flood","image":{"rid":"i1"}},)" +
                      R"("group":{"rid":"z1","rtype":"zone"},"actions":[{"target":{"rid":"l1","rtype":"light"},)" +
                      R"("action":{"on":{"on":true}}}]})";
        }
        ASSERT_TRUE(Push(R"([{"type":"add","data":[)" + scenes + "]}]"));
    }
    ASSERT_TRUE(Applied()) << ProgramOutput();
    const auto elapsed = std::chrono::steady_clock::now() - firstPush;
    const int64_t filled = ProgramResidentBytes();
    RecordProperty("grown_mib", static_cast<int>((filled - idle) / kMiB));
    EXPECT_LT(filled - idle, kFilledBar) << messages << " messages: idle " << InMiB(idle) << ", filled "
                                         << InMiB(filled);

    // The fill took effect: the program left scenes and lamps out (the simulator's own count too).
    const std::string log = ProgramLog();
    const size_t sceneLines = OccurrencesOf(log, GetParam().sceneLine);
    EXPECT_GE(sceneLines, 1u) << ProgramOutput();
    EXPECT_GE(OccurrencesOf(log, "light resources left out: the model keeps at most 512"), 1u);
    // One line a minute, whatever the number of messages.
    const auto minutes = static_cast<size_t>(std::chrono::duration_cast<std::chrono::minutes>(elapsed).count());
    EXPECT_LE(sceneLines, 1 + minutes) << kFloodMessages << " messages over the bound\n" << ProgramOutput();
    EXPECT_TRUE(program.Running()) << ProgramOutput();
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

// Resources of tiny members fill the scenes to their count; resources whose every list is full
// fill them to the lamps they keep together. Long texts: zones, areas and scenes name one lamp
// whose device's model id and whose own archetype are nearly 64 KB, thousands of times in one
// message of zones; scenes with ids of 31 KB name themselves and their image.
INSTANTIATE_TEST_SUITE_P(
    Fillers, ModelBoundsProgramTest,
    ::testing::Values(FillCase{"TinyNestedMembers", BoundsFillMessages::Filler::TinyMembers,
                               "scene resources left out: the model keeps at most 2048"},
                      FillCase{"ReadLists", BoundsFillMessages::Filler::ReadLists,
                               "scene resources left out: together they keep at most 32768 lamps"},
                      FillCase{"LongTexts", BoundsFillMessages::Filler::LongTexts,
                               "scene resources left out: an id is longer than 64 bytes"}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::test
