// The running program's resident memory (VmRSS of build/bin/Corvane, read from outside) while the
// bridge announces and deletes many scenes of the zone linked to the area: on the Scenes screen,
// where the scenes show as cards, and while Video syncs with the Scenes screen out of sight. A
// scene costs what its card and its data need, deleting scenes gives the memory back, and a
// message of 500 new scenes is on the screen within moments. The reference of every figure is the
// same program, idle with the fixture's one scene, in the same run.

#include "common/app/BridgeSceneEvents.h"
#include "common/program/ProgramRigTest.h"
#include "common/qt/EventLoop.h"
#include "common/walk/Locator.h"
#include "common/walk/ProbeClient.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;
using walk::FindShown;
using walk::ItemTree;
using walk::With;

constexpr int64_t kMiB = 1024 * 1024;
// What 500 scenes may add, what 200 messages that add or delete one scene may add with 500 present,
// and how far above the idle program it may stay once they are deleted.
constexpr int64_t kFiveHundredScenesBar = 50 * kMiB;
constexpr int64_t kAddDeleteMessagesBar = 10 * kMiB;
constexpr int64_t kAfterDeletionBar = 8 * kMiB;
constexpr int kScenes = 500;
constexpr int kAddDeleteMessages = 200;
// The scenes of the add and delete messages are numbered from here.
constexpr int kSingles = 1000;
// The panel shows three cards a row.
constexpr int kCardsPerRow = 3;

struct Situation {
    const char* name;
    bool videoSyncs;
};

void PrintTo(const Situation& situation, std::ostream* out) {
    *out << situation.name;
}

class SceneCardsMemoryProgramTest : public ProgramMemoryTest, public testing::WithParamInterface<Situation> {
protected:
    void EditConfiguration(rapidjson::Document& config) override {
        ids = IdsOf(SimulatorControl("GET", "/control/state").body);
        ASSERT_TRUE(ids.has_value());
        LinkAreaToZone(config, *ids);
        config["Core"]["AppMode"]["Default"].SetString("Scenes", config.GetAllocator());
    }

    int64_t ResidentBytes() const { return ProgramResidentBytes(); }

    // The resident memory as it stands: the median of nine looks a quarter of a second apart
    // (while Video syncs, it moves by a few mebibytes from frame to frame).
    int64_t SteadyResidentBytes() {
        std::vector<int64_t> looks{ResidentBytes()};
        while (looks.size() < 9) {
            TestQt::RunEventsUntil([] { return false; }, 250ms);
            looks.push_back(ResidentBytes());
        }
        std::nth_element(looks.begin(), looks.begin() + looks.size() / 2, looks.end());
        return looks[looks.size() / 2];
    }

    bool Push(const std::string& message) {
        return SimulatorControl("POST", "/control/events", message).status == 200;
    }

    // Waits until the program has taken in every message pushed so far: it applies the bridge's
    // messages in order, so once it reports the renaming of the area that follows them, it has
    // taken in (and shown) everything before it.
    bool Applied() {
        const size_t reports = OccurrencesOf(ProgramLog(), "ID_GROUPLIST_UPDATED");
        return Push(R"([{"type":"update","data":[{"id":")" + ids->area +
                    R"(","type":"entertainment_configuration","metadata":{"name":"TV area )" +
                    std::to_string(++renames) + R"("}}]}])") &&
               WaitUntil([&] { return OccurrencesOf(ProgramLog(), "ID_GROUPLIST_UPDATED") > reports; }, 60s);
    }

    // The card grid's content height on the look, 0 without a shown grid.
    static double GridHeight(const ItemTree& tree) {
        const auto* grid = FindShown(tree, walk::Named("cardGrid"));
        return grid ? grid->properties.value("contentHeight").toDouble() : 0;
    }

    // The card of the scene named `label`, or the create-scene card when `label` is empty.
    static bool ShowsCard(const ItemTree& tree, const std::string& label) {
        const auto card = label.empty() ? With("ITEM_SceneCardV2", "createNew", true)
                                        : With("ITEM_SceneCardV2", "label", QString::fromStdString(label));
        return FindShown(tree, card) != nullptr;
    }

    // Whether the screen shows the grid of `cards` cards with that card in sight.
    bool Shows(int cards, const std::string& label) {
        const auto rows = [](int count) { return (count + kCardsPerRow - 1) / kCardsPerRow; };
        return probe
            .LookUntil([&](const ItemTree& tree) {
                return ShowsCard(tree, label) && std::abs(GridHeight(tree) - rowHeight * rows(cards)) < 1;
            })
            .has_value();
    }

    std::optional<SimulatorIds> ids;
    walk::ProbeClient probe{*this};
    int renames = 0;
    double rowHeight = 0;
};

std::string InMiB(int64_t bytes) {
    return std::to_string(static_cast<double>(bytes) / kMiB).substr(0, 6) + " MiB";
}

TEST_P(SceneCardsMemoryProgramTest, ScenesCostWhatTheirCardsNeedAndDeletingThemGivesTheMemoryBack) {
    probe.Attach();
    ASSERT_TRUE(StartProgram()) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();
    // The fixture's scene and the create-scene card: one row.
    const auto built =
        probe.LookUntil([](const ItemTree& tree) { return ShowsCard(tree, "") && GridHeight(tree) > 0; });
    ASSERT_TRUE(built) << "no scene cards on the Scenes screen\n" << ProgramOutput();
    rowHeight = GridHeight(*built);
    const bool scenesScreen = !GetParam().videoSyncs;
    if (GetParam().videoSyncs) {
        ASSERT_TRUE(StartVideoSession(client, next)) << ProgramOutput();
    }
    const int64_t idle = SteadyResidentBytes();

    const auto pushed = std::chrono::steady_clock::now();
    ASSERT_TRUE(Push(AddScenesMessage(*ids, 0, kScenes)));
    ASSERT_TRUE(Applied()) << ProgramOutput();
    if (scenesScreen) {
        ASSERT_TRUE(Shows(kScenes + 2, "Batch 0")) << "the 500 cards are not shown\n" << ProgramOutput();
        const auto shownAfter =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pushed);
        RecordProperty("shown_after_ms", static_cast<int>(shownAfter.count()));
        EXPECT_LT(shownAfter, 10s) << "500 new scenes took " << shownAfter.count() << " ms to show";
    }
    const int64_t withScenes = SteadyResidentBytes();
    EXPECT_LE(withScenes - idle, kFiveHundredScenesBar)
        << "idle " << InMiB(idle) << ", with 500 scenes " << InMiB(withScenes);

    ASSERT_TRUE(Push(DeleteScenesMessage(0, kScenes)));
    ASSERT_TRUE(Applied()) << ProgramOutput();
    if (scenesScreen) {
        ASSERT_TRUE(Shows(2, "")) << "the deleted scenes' cards are still shown\n" << ProgramOutput();
    }
    EXPECT_TRUE(WaitUntil([&] { return ResidentBytes() - idle <= kAfterDeletionBar; }, 30s))
        << "idle " << InMiB(idle) << ", with 500 scenes " << InMiB(withScenes) << ", once they were deleted "
        << InMiB(ResidentBytes());
    const int64_t afterDeletion = SteadyResidentBytes();

    ASSERT_TRUE(Push(AddScenesMessage(*ids, 0, kScenes)));
    ASSERT_TRUE(Applied()) << ProgramOutput();
    const int64_t beforeSingles = SteadyResidentBytes();
    for (int message = 0; message < kAddDeleteMessages; ++message) {
        const int scene = kSingles + message / 2;
        ASSERT_TRUE(Push(message % 2 == 0 ? AddScenesMessage(*ids, scene, 1) : DeleteScenesMessage(scene, 1)));
        std::this_thread::sleep_for(50ms);  // the bridge's pace, not a wait for the program
    }
    ASSERT_TRUE(Applied()) << ProgramOutput();
    if (scenesScreen) {
        EXPECT_TRUE(Shows(kScenes + 2, "Batch 0")) << ProgramOutput();
    }
    const int64_t afterSingles = SteadyResidentBytes();
    EXPECT_LE(afterSingles - beforeSingles, kAddDeleteMessagesBar)
        << "with 500 scenes " << InMiB(beforeSingles) << ", after 200 messages " << InMiB(afterSingles);

    std::printf("[ figures  ] %s: idle %s, 500 scenes %s, deleted %s, 500 again %s, after 200 messages %s\n",
                GetParam().name, InMiB(idle).c_str(), InMiB(withScenes).c_str(), InMiB(afterDeletion).c_str(),
                InMiB(beforeSingles).c_str(), InMiB(afterSingles).c_str());
    EXPECT_TRUE(program.Running()) << ProgramOutput();
}

INSTANTIATE_TEST_SUITE_P(Screens, SceneCardsMemoryProgramTest,
                         testing::Values(Situation{"ScenesScreen", false}, Situation{"VideoSyncing", true}),
                         [](const testing::TestParamInfo<Situation>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::test
