// The scene editor of a ten-lamp area: a droplet's number names the same lamp when the scene is
// made and when it is edited, and every droplet of the editor can be taken with the pointer.

#include "common/walk/ColourPickerFixture.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineF>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>

namespace corvane::test::walk {
namespace {

using namespace std::chrono_literals;

constexpr size_t kLamps = 10;

class SceneEditorWalkTest : public ColourPickerFixture {
protected:
    SceneEditorWalkTest() { options.simulatorArguments = {"--fixture", bridge_sim_fixture("ten-lamps.json")}; }

    QJsonArray SimulatorScenes() const {
        return QJsonDocument::fromJson(QByteArray::fromStdString(SimulatorControl("GET", "/control/state").body))
            .object()["scenes"]
            .toArray();
    }
    static Locator Card(const QString& label) { return With("ITEM_SceneCardV2", "label", label); }

    // The lamp (its id) of each number the open picker's droplets show; a group's droplet counts
    // as a number of its own and fails the test.
    static std::map<std::string, std::string> LampsByNumber(const ItemTree& tree) {
        std::map<std::string, std::string> lamps;
        for (const TreeItem* droplet : Droplets(tree)) {
            const std::string lamp = droplet->properties.value("linkId").toString().toStdString();
            EXPECT_NE(lamp.rfind("group", 0), 0u) << "lamps share a droplet: " << lamp;
            lamps[droplet->properties.value("label").toString().toStdString()] = lamp;
        }
        return lamps;
    }
    static std::string Text(const std::map<std::string, std::string>& lamps) {
        std::string text;
        for (const auto& [number, lamp] : lamps)
            text += " " + number + ":" + lamp;
        return text;
    }
    static const TreeItem* DropletOf(const ItemTree& tree, const std::string& lamp) {
        for (const TreeItem* droplet : Droplets(tree)) {
            if (droplet->properties.value("linkId").toString().toStdString() == lamp)
                return droplet;
        }
        return nullptr;
    }
    // A point of the wheel where the droplet's tip can go without the droplet touching another.
    static std::optional<QPointF> FreePlace(const ItemTree& tree, const TreeItem& droplet) {
        const QPointF centre = OnWindow(tree, QPointF(kWheelSize / 2, kWheelSize / 2));
        for (double y = -120; y <= 120; y += 10) {
            for (double x = -120; x <= 120; x += 10) {
                const QPointF tip = centre + QPointF(x, y);
                QRectF rect = droplet.rect;
                rect.moveBottomLeft(QPointF(tip.x() - rect.width() / 2, tip.y()));
                const auto touches = [&](const TreeItem* other) {
                    return other->key != droplet.key && rect.adjusted(-4, -4, 4, 4).intersects(other->rect);
                };
                const std::vector<const TreeItem*> others = Droplets(tree);
                if (std::hypot(x, y) < 120 && std::none_of(others.begin(), others.end(), touches))
                    return tip;
            }
        }
        return std::nullopt;
    }

    // Create-scene card, Save: the scene the bridge got, by its name; the numbers of the new
    // scene's droplets with their lamps.
    QString CreateAScene(std::map<std::string, std::string>& numbered) {
        const QJsonArray before = SimulatorScenes();
        const auto picker =
            WalkTo({"NewScenePicker", {Click(Type("ITEM_ButtonAddScene"))}, Picker("OpenNew"), {}, {}, {}, {}, false});
        if (!picker)
            return {};
        const auto all = LookUntil([&](const ItemTree& t) { return Droplets(t).size() == kLamps; });
        EXPECT_TRUE(all) << "the new scene's picker does not show one droplet per lamp";
        numbered = LampsByNumber(all ? *all : *picker);
        if (!WalkTo({"NewSceneSaved",
                     {Click(Named("saveButton"))},
                     Type("ITEM_ButtonAddScene"),
                     Picker("OpenNew"),
                     {},
                     {},
                     {},
                     false}))
            return {};
        QJsonArray after;
        if (!WaitUntil([&] { return (after = SimulatorScenes()).size() > before.size(); }, 10s)) {
            ADD_FAILURE() << "no scene was created at the bridge";
            return {};
        }
        return after.last().toObject()["name"].toString();
    }
};

TEST_P(SceneEditorWalkTest, EachDropletNamesItsLampInBothPickersAndCanBeDragged) {
    ASSERT_NO_FATAL_FAILURE(StartAtTheMainMenu());
    ASSERT_TRUE(WalkTo({"TenLampScenes",
                        {Click(With("ITEM_ButtonMode", "appMode", 0))},
                        Type("ITEM_ButtonAddScene"),
                        {},
                        {},
                        {},
                        {},
                        false}));
    std::map<std::string, std::string> made;
    const QString name = CreateAScene(made);
    ASSERT_FALSE(name.isEmpty());
    ASSERT_EQ(made.size(), kLamps) << "numbers of the new scene:" << Text(made);

    ASSERT_TRUE(WalkTo({"CardOptions", {Hover(Card(name))}, Named("editButton"), {}, {}, {}, {}, false}));
    ASSERT_TRUE(WalkTo({"SceneEditor", {Click(Named("editButton"))}, Picker("OpenEdit"), {}, {}, {}, {}, false}));
    auto tree = LookUntil([&](const ItemTree& t) { return Droplets(t).size() >= kLamps; }, 10s);
    if (const auto shown = Look())
        SavePicture(*shown, "SceneEditorDroplets");
    ASSERT_TRUE(tree) << "the editor does not show one droplet per lamp";
    const std::map<std::string, std::string> edited = LampsByNumber(*tree);
    EXPECT_EQ(edited, made) << "made:" << Text(made) << "\nedited:" << Text(edited);

    // Each droplet, pressed at its middle as the user takes it (droplets of close colours lie over
    // each other), follows the pointer to a free place of the wheel.
    for (const auto& [number, lamp] : edited) {
        SCOPED_TRACE("droplet " + number + " of lamp " + lamp);
        const TreeItem* droplet = DropletOf(*tree, lamp);
        ASSERT_NE(droplet, nullptr);
        const std::optional<QPointF> target = FreePlace(*tree, *droplet);
        ASSERT_TRUE(target) << "the wheel has no free place left";
        const auto there = [&](const ItemTree& t) {
            const TreeItem* moved = DropletOf(t, lamp);
            return moved != nullptr && QLineF(Tip(*moved), *target).length() <= 2.0;
        };
        const QPointF grip(0, -droplet->rect.height() / 2);
        EXPECT_TRUE(Drag(*tree, Tip(*droplet) + grip, *target + grip, there)) << "it did not follow the pointer";
        PointerAway(*tree);
        tree = LookUntil(there, 5s);
        ASSERT_TRUE(tree) << "it is not where it was dropped";
    }
    SavePicture(*tree, "SceneEditorDropletsMoved");
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, SceneEditorWalkTest,
                         ::testing::Values(Walk{"English", 0, 0, true}, Walk{"German", 2, 0, true}), WalkName);

}  // namespace
}  // namespace corvane::test::walk
