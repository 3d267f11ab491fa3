// The scene pickers of a ten-lamp area: the new scene's picker numbers its droplets by the area's
// lamps, the editor of a saved scene by the scene's lights as the bridge keeps them, and in both a
// selected droplet names its own lamp; every droplet of the editor can be taken with the pointer,
// and one on the wheel's top rim leaves the editor's title free. In English and German.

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
#include <vector>

namespace corvane::test::walk {
namespace {

using namespace std::chrono_literals;

constexpr size_t kLamps = 10;

class SceneEditorWalkTest : public ColourPickerFixture {
protected:
    SceneEditorWalkTest() { options.simulatorArguments = {"--fixture", bridge_sim_fixture("ten-lamps.json")}; }

    QJsonObject SimulatorState() const {
        return QJsonDocument::fromJson(QByteArray::fromStdString(SimulatorControl("GET", "/control/state").body))
            .object();
    }
    // The ids (the bridge's first kind) of a list of the simulator's state.
    static std::vector<std::string> Ids(const QJsonArray& list) {
        std::vector<std::string> ids;
        for (const QJsonValue& value : list)
            ids.push_back((value.isString() ? value.toString() : value.toObject()["id"].toString()).toStdString());
        return ids;
    }
    std::vector<std::string> ZoneLamps() const {
        for (const QJsonValue& zone : SimulatorState()["zones"].toArray()) {
            if (zone.toObject()["id"].toString() == "1")
                return Ids(zone.toObject()["lights"].toArray());
        }
        return {};
    }
    std::optional<QJsonObject> SimulatorScene(const QString& name) const {
        for (const QJsonValue& scene : SimulatorState()["scenes"].toArray()) {
            if (scene.toObject()["name"].toString() == name)
                return scene.toObject();
        }
        return std::nullopt;
    }
    // The simulator's lamps by either of their ids: their first id and their name.
    struct Lamp {
        std::string id;
        std::string name;
    };
    std::map<std::string, Lamp> LampsByAnyId() const {
        std::map<std::string, Lamp> lamps;
        for (const QJsonValue& value : SimulatorState()["lights"].toArray()) {
            const QJsonObject light = value.toObject();
            const Lamp lamp{light["id"].toString().toStdString(), light["name"].toString().toStdString()};
            lamps[lamp.id] = lamp;
            lamps[light["v2id"].toString().toStdString()] = lamp;
        }
        return lamps;
    }
    static Locator Card(const QString& label) { return With("ITEM_SceneCardV2", "label", label); }

    // The lamp (its first id) of each number the open picker's droplets show, numbers 1, 2, … in
    // order; a group's droplet, a number twice or a gap fails the test.
    std::vector<std::string> LampsByNumber(const ItemTree& tree) const {
        const std::map<std::string, Lamp> lamps = LampsByAnyId();
        std::vector<std::string> numbered(Droplets(tree).size());
        for (const TreeItem* droplet : Droplets(tree)) {
            const std::string link = droplet->properties.value("linkId").toString().toStdString();
            const int number = droplet->properties.value("label").toString().toInt();
            const auto lamp = lamps.find(link);
            EXPECT_TRUE(lamp != lamps.end()) << "droplet " << number << " stands for no lamp: " << link;
            if (number < 1 || number > static_cast<int>(numbered.size()) || lamp == lamps.end()) {
                ADD_FAILURE() << "droplet of " << link << " shows the number " << number;
                continue;
            }
            EXPECT_TRUE(numbered[size_t(number - 1)].empty()) << "two droplets show the number " << number;
            numbered[size_t(number - 1)] = lamp->second.id;
        }
        return numbered;
    }
    static std::string Text(const std::vector<std::string>& lamps) {
        std::string text;
        for (size_t i = 0; i < lamps.size(); ++i)
            text += " " + std::to_string(i + 1) + ":" + lamps[i];
        return text;
    }
    static const TreeItem* DropletOf(const ItemTree& tree, const std::string& link) {
        for (const TreeItem* droplet : Droplets(tree)) {
            if (droplet->properties.value("linkId").toString().toStdString() == link)
                return droplet;
        }
        return nullptr;
    }
    // The lights the droplets stand for, as the picker names them.
    static std::vector<std::string> Links(const ItemTree& tree) {
        std::vector<std::string> links;
        for (const TreeItem* droplet : Droplets(tree))
            links.push_back(droplet->properties.value("linkId").toString().toStdString());
        return links;
    }
    static std::string Title(const ItemTree& tree) {
        const TreeItem* title = FindShown(tree, Named("titleField"));
        return title != nullptr ? title->text : std::string();
    }
    // The window once the picker's title names the droplet's lamp (the droplet was pressed).
    std::optional<ItemTree> UntilTheTitleNames(const std::string& link, std::string& shown) {
        const std::string name = LampsByAnyId()[link].name;
        EXPECT_FALSE(name.empty()) << "no lamp " << link;
        return LookUntil(
            [&](const ItemTree& t) {
                shown = Title(t);
                return shown == name;
            },
            5s);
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
    // Each droplet that stands apart, pressed at its middle: the title names its lamp. (A release
    // within 10 pixels of another droplet groups the two.)
    void EachPressNamesItsLamp(ItemTree tree) {
        const std::vector<const TreeItem*> droplets = Droplets(tree);
        std::vector<std::string> apart;
        for (const TreeItem* droplet : droplets) {
            const auto near = [&](const TreeItem* other) {
                const QPointF gap = Tip(*other) - Tip(*droplet);
                return other != droplet && std::abs(gap.x()) <= 12 && std::abs(gap.y()) <= 12;
            };
            if (std::none_of(droplets.begin(), droplets.end(), near))
                apart.push_back(droplet->properties.value("linkId").toString().toStdString());
        }
        ASSERT_FALSE(apart.empty()) << "no droplet stands apart";
        for (const std::string& link : apart) {
            SCOPED_TRACE("droplet of lamp " + link);
            const TreeItem* droplet = DropletOf(tree, link);
            ASSERT_NE(droplet, nullptr);
            ASSERT_TRUE(Pointer(tree, Tip(*droplet) + QPointF(0, -droplet->rect.height() / 2), true));
            std::string shown;
            const auto named = UntilTheTitleNames(link, shown);
            EXPECT_TRUE(named) << "the title says \"" << shown << "\"";
            if (named)
                tree = *named;
        }
    }

    // Create-scene card: the droplets are numbered by the area's lamps and each names its lamp;
    // Save: the scene the bridge got, by its name.
    QString CreateAScene() {
        const qsizetype before = SimulatorState()["scenes"].toArray().size();
        const auto picker =
            WalkTo({"NewScenePicker", {Click(Type("ITEM_ButtonAddScene"))}, Picker("OpenNew"), {}, {}, {}, {}, false});
        if (!picker)
            return {};
        const auto all = LookUntil([&](const ItemTree& t) { return Droplets(t).size() == kLamps; });
        if (!all) {
            ADD_FAILURE() << "the new scene's picker does not show one droplet per lamp";
            return {};
        }
        const std::vector<std::string> numbered = LampsByNumber(*all);
        EXPECT_EQ(numbered, ZoneLamps()) << "numbers of the new scene:" << Text(numbered);
        EachPressNamesItsLamp(*all);
        PointerAway(*all);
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
        if (!WaitUntil([&] { return (after = SimulatorState()["scenes"].toArray()).size() > before; }, 10s)) {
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
    const QString name = CreateAScene();
    ASSERT_FALSE(name.isEmpty());
    const std::optional<QJsonObject> scene = SimulatorScene(name);
    ASSERT_TRUE(scene);
    const std::vector<std::string> sceneLights = Ids((*scene)["lights"].toArray());
    ASSERT_EQ(sceneLights.size(), kLamps) << "the new scene holds every lamp";

    ASSERT_TRUE(WalkTo({"CardOptions", {Hover(Card(name))}, Named("editButton"), {}, {}, {}, {}, false}));
    ASSERT_TRUE(WalkTo({"SceneEditor", {Click(Named("editButton"))}, Picker("OpenEdit"), {}, {}, {}, {}, false}));
    auto tree = LookUntil([&](const ItemTree& t) { return Droplets(t).size() >= kLamps; }, 10s);
    if (const auto shown = Look())
        SavePicture(*shown, "SceneEditorDroplets");
    ASSERT_TRUE(tree) << "the editor does not show one droplet per lamp";
    const std::vector<std::string> edited = LampsByNumber(*tree);
    EXPECT_EQ(edited, sceneLights) << "the editor's numbers:" << Text(edited)
                                   << "\nthe scene's lights at the bridge:" << Text(sceneLights);

    // Each droplet, pressed at its middle, names its lamp and follows the pointer to a free place.
    for (const std::string& link : Links(*tree)) {
        SCOPED_TRACE("droplet of lamp " + link);
        const TreeItem* droplet = DropletOf(*tree, link);
        ASSERT_NE(droplet, nullptr);
        const std::optional<QPointF> target = FreePlace(*tree, *droplet);
        ASSERT_TRUE(target) << "the wheel has no free place left";
        const auto there = [&](const ItemTree& t) {
            const TreeItem* moved = DropletOf(t, link);
            return moved != nullptr && QLineF(Tip(*moved), *target).length() <= 2.0;
        };
        const QPointF grip(0, -droplet->rect.height() / 2);
        EXPECT_TRUE(Drag(*tree, Tip(*droplet) + grip, *target + grip, there)) << "it did not follow the pointer";
        PointerAway(*tree);
        tree = LookUntil(there, 5s);
        ASSERT_TRUE(tree) << "it is not where it was dropped";
        std::string shown;
        const auto named = UntilTheTitleNames(link, shown);
        EXPECT_TRUE(named) << "the title says \"" << shown << "\"";
        if (named)
            tree = *named;
    }
    SavePicture(*tree, "SceneEditorDropletsMoved");

    // A droplet taken to the rim's top stands above the wheel, below the title bar: the editor's
    // title and close button stay uncovered, and the screen's checks hold.
    const std::string link = Links(*tree).front();
    const TreeItem* droplet = DropletOf(*tree, link);
    ASSERT_NE(droplet, nullptr);
    const QPointF top = OnWindow(*tree, QPointF(kWheelSize / 2, 2));
    const auto onTheRim = [&](const ItemTree& t) {
        const TreeItem* moved = DropletOf(t, link);
        return moved != nullptr && QLineF(Tip(*moved), top).length() <= 2.0;
    };
    const QPointF grip(0, -droplet->rect.height() / 2);
    ASSERT_TRUE(Drag(*tree, Tip(*droplet) + grip, top + grip, onTheRim)) << "the droplet did not reach the rim";
    PointerAway(*tree);
    tree = LookUntil(onTheRim, 5s);
    ASSERT_TRUE(tree) << "the droplet is not on the rim";
    SavePicture(*tree, "DropletOnTheTopRim");
    const TreeItem* onRim = DropletOf(*tree, link);
    for (const Locator& header :
         {Named("titleField"), Locator{"ITEM_ButtonClose", {}, {}, {}, {}, "ITEM_ColorPicker"}}) {
        const TreeItem* item = FindShown(*tree, header);
        ASSERT_NE(item, nullptr) << header.Name();
        // The whole field: the name typed there may fill it.
        EXPECT_FALSE(onRim->rect.intersects(item->rect)) << "the droplet at " << RectText(onRim->rect) << " lies over "
                                                         << header.Name() << " at " << RectText(item->rect);
    }
    const WalkedScreen rim{"DropletOnTheTopRim", {}, Picker("OpenEdit"), {}, {}, OverThePicker()};
    CheckScreen(rim, *tree);
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, SceneEditorWalkTest,
                         ::testing::Values(Walk{"English", 0, 0, true}, Walk{"German", 2, 0, true}), WalkName);

}  // namespace
}  // namespace corvane::test::walk
