// What the program stores of the bridge's areas (config.json's Core/EntertainmentGroup: each area
// with its bridge, its brightness and its linked zone) comes only from a read of the bridge that
// succeeded. The area's zone exported in one run ("Export as Zone"), the program quit, the next run
// starts against a bridge that answers every request 10 to 19 s late for a minute, or that cannot be
// reached for 40 s (every packet lost): the stored areas stay as the first run left them, before,
// during and after, and once the bridge answers the area is linked as before (the window offers to
// delete the zone, not to export one) and the program asks nothing about a matching zone.

#include "common/walk/Catalogue.h"
#include "common/walk/ScreenWalkFixture.h"
#include "common/wait/SanitizerPace.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace corvane::test::walk {
namespace {

using namespace std::chrono_literals;

// How the bridge meets the second run's start (the walk's part).
enum BridgeAtTheStart { kLate = 0, kUnreachable = 1 };

// Each kind of request its own delay: some answered within the contact bound of a bridge not yet
// reached (15 s without a byte), some cut by it, so a read gets part of its way.
constexpr const char* kLateAnswers[] = {
    R"({"path":"/api/*","delay_ms":11000})",
    R"({"path":"/auth/v1","delay_ms":13000})",
    R"({"path":"/vorn/v2/resource*","delay_ms":17000})",
    R"({"path":"/*","delay_ms":19000})",
};

class StoredAreasProgramTest : public ScreenWalkFixture {
protected:
    void TearDown() override {
        if (dropping)
            DropPackets(false);
        ScreenWalkFixture::TearDown();
    }

    // Every packet on the namespace's loopback lost (a token bucket too small for any of them), or
    // none: the bridge cannot be reached, and it keeps what it has.
    void DropPackets(bool drop) {
        const char* command =
            drop ? "tc qdisc add dev lo root tbf rate 8bit burst 10 limit 10" : "tc qdisc del dev lo root";
        ASSERT_EQ(std::system(command), 0) << command;
        dropping = drop;
    }

    // config.json's stored areas, parsed (null when the file or the list is missing).
    rapidjson::Document StoredAreasDocument() const {
        rapidjson::Document config;
        config.Parse(ConfigText().c_str());
        rapidjson::Document areas;
        if (!config.HasParseError() && config.IsObject() && config.HasMember("Core") &&
            config["Core"].HasMember("EntertainmentGroup"))
            areas.CopyFrom(config["Core"]["EntertainmentGroup"], areas.GetAllocator());
        return areas;
    }
    // The same as compact JSON text.
    std::string StoredAreas() const {
        const rapidjson::Document areas = StoredAreasDocument();
        rapidjson::StringBuffer text;
        rapidjson::Writer<rapidjson::StringBuffer> writer(text);
        areas.Accept(writer);
        return text.GetString();
    }
    // Whether the first stored area holds the bridge's id and a linked zone.
    bool StoredWithBridgeAndZone() const {
        const rapidjson::Document areas = StoredAreasDocument();
        if (!areas.IsArray() || areas.Empty() || !areas[0].IsObject())
            return false;
        const auto& area = areas[0];
        return area.HasMember("BridgeId") && area["BridgeId"].IsString() && area["BridgeId"].GetStringLength() > 0 &&
               area.HasMember("LinkedZoneId") && area["LinkedZoneId"].IsString() &&
               area["LinkedZoneId"].GetStringLength() > 0;
    }

    // The settings' page of the entertainment areas, with the area's zone button.
    bool OpenTheAreasPage() {
        return Perform({"EntertainmentAreas",
                        {Click(Id("settingsButton")), Click(With("ITEM_ButtonSettings", "settingsId", 1))},
                        Named("zoneButton"),
                        {},
                        {},
                        {}});
    }

    // The first run: "Export as Zone" and its popup's OK link the area to a new zone; the area is
    // stored with the bridge's id and the zone; then the quit. The areas as the quit left them.
    std::string FirstRunExportsTheZone() {
        EXPECT_TRUE(StartWithTheProbe()) << ProgramOutput();
        RemoteClient client;
        size_t next = 0;
        EXPECT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();
        EXPECT_TRUE(OpenTheAreasPage());
        EXPECT_TRUE(LookUntil([&](const ItemTree& t) { return ZoneButtonText(t) == exportZone; }, 30s))
            << "the area's card does not offer "" << Text(exportZone) << """;
        const Locator popup = With("ITEM_DefaultScenesPopup", "state", "Opened");
        EXPECT_TRUE(Perform({"ExportPopup", {Click(Named("zoneButton"))}, popup, {}, {}, {}}));
        EXPECT_TRUE(LookUntil([&](const ItemTree& t) { return FindShown(t, popup) != nullptr; }));
        EXPECT_TRUE(Perform({"Exported", {Click(Named("okButton"))}, Named("zoneButton"), popup, {}, {}}));
        EXPECT_TRUE(LookUntil([&](const ItemTree& t) { return ZoneButtonText(t) == deleteZone; }, 30s))
            << "the export did not link the area";
        EXPECT_TRUE(WaitUntil([&] { return StoredWithBridgeAndZone(); }, 30s))
            << "the first run did not store the area with its bridge and zone: " << StoredAreas();
        EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
        return StoredAreas();
    }

    // The bridge as the row has it at the second start.
    void DisturbTheBridge(bool on) {
        if (GetParam().part == kUnreachable) {
            DropPackets(on);
        } else if (on) {
            for (const char* rule : kLateAnswers)
                EXPECT_EQ(SimulatorControl("POST", "/control/faults", rule).status, 200) << rule;
        } else {
            EXPECT_EQ(SimulatorControl("DELETE", "/control/faults").status, 200);
        }
    }

    // Samples config.json for the disturbance's length: how many samples differed from `stored`,
    // and the first of them.
    void ExpectTheAreasKeptDuring(std::chrono::milliseconds disturbance, const std::string& stored) {
        const auto from = std::chrono::steady_clock::now();
        auto sampled = from - 1s;
        int samples = 0;
        int differing = 0;
        std::string firstDiffering;
        WaitUntil(
            [&] {
                const auto now = std::chrono::steady_clock::now();
                if (now - sampled >= 100ms) {
                    sampled = now;
                    const std::string areas = StoredAreas();
                    ++samples;
                    if (areas != stored && differing++ == 0)
                        firstDiffering = areas;
                }
                return now - from >= disturbance;
            },
            disturbance + 10s);
        std::printf("%d of %d samples of the stored areas differed from the first run's\n", differing, samples);
        EXPECT_EQ(differing, 0) << "stored: " << stored << "\nbecame: " << firstDiffering;
    }

    static bool WindowSays(const ItemTree& tree, const QString& text) {
        for (const TreeItem& item : tree.items) {
            if (item.shown && item.isText && item.opacity > 0 && QString::fromStdString(item.text).contains(text))
                return true;
        }
        return false;
    }

    static QString ZoneButtonText(const ItemTree& tree) {
        const TreeItem* button = FindShown(tree, Named("zoneButton"));
        for (const TreeItem& item : tree.items) {
            if (button != nullptr && item.shown && item.isText && tree.IsWithin(item, button->key))
                return QString::fromStdString(item.text);
        }
        return {};
    }
    static std::string Text(const QString& text) { return text.toStdString(); }

    const QString exportZone = ShownText("ITEM_DailyUI_EntertainmentArea", "L-Create linked zone", LanguageCode());
    const QString deleteZone = ShownText("ITEM_DailyUI_EntertainmentArea", "L-Delete linked zone", LanguageCode());
    const QString question = ShownText(
        "Corvane::TarvoApp",
        "L-An existing zone matching the current entertainment area has been found. Would you like to link with it?",
        LanguageCode());
    bool dropping = false;
};

TEST_P(StoredAreasProgramTest, AStartBeforeTheBridgeAnswersKeepsTheStoredAreasAndTheLinkedZone) {
    const std::chrono::milliseconds disturbance = GetParam().part == kLate ? 60s : 40s;
    const std::string stored = FirstRunExportsTheZone();
    ASSERT_FALSE(HasFailure()) << ProgramOutput();
    ASSERT_NO_FATAL_FAILURE(DisturbTheBridge(true));
    probe.Attach();
    // The configuration as the first run left it.
    ASSERT_TRUE(ProgramRig::Start()) << ProgramOutput();
    ExpectTheAreasKeptDuring(disturbance, stored);
    ASSERT_NO_FATAL_FAILURE(DisturbTheBridge(false));

    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(Connect(client)) << ProgramOutput();
    ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "bridge_connected"; },
                              90s * kSanitizerWaitFactor))
        << ProgramOutput();
    // The question came some 4 s after the bridge answered in time, and stays until answered.
    ASSERT_FALSE(LookUntil([&](const ItemTree& t) { return WindowSays(t, question); }, 15s))
        << "the program asks \"" << Text(question) << "\"";
    ASSERT_TRUE(OpenTheAreasPage());
    const auto linked = LookUntil([&](const ItemTree& t) { return ZoneButtonText(t) == deleteZone; }, 30s);
    const auto shown = Look();
    if (shown)
        SavePicture(*shown, "AreaAfterTheBridgeAnswered");
    EXPECT_TRUE(linked) << "the area's card says \"" << (shown ? Text(ZoneButtonText(*shown)) : "") << "\", not \""
                        << Text(deleteZone) << "\"\n"
                        << ProgramOutput();
    EXPECT_EQ(StoredAreas(), stored);
}

INSTANTIATE_TEST_SUITE_P(StoredAreas, StoredAreasProgramTest,
                         ::testing::Values(Walk{"LateBridgeEnglish", 0, kLate},
                                           Walk{"UnreachableBridgeGerman", 2, kUnreachable}),
                         WalkName);

}  // namespace
}  // namespace corvane::test::walk
