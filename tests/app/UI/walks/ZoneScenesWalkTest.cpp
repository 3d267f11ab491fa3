// A linked area's scenes: the cards show the zone's scenes and recall them at the bridge.

#include "common/walk/ColourPickerFixture.h"
#include "qirstream/model/Color.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineF>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace corvane::test::walk {
namespace {

using namespace std::chrono_literals;

// How far (in each channel, divided by the largest) the area plate's colour may lie from its
// lamp's: the plate paints the lamps' colours, scaled by the area's brightness, as a gradient.
constexpr double kShadeTolerance = 0.15;

// The scene page of an area linked to a zone: the area linked at start (LinkedZoneId), or linked
// by "Export as Zone" in the running program. A card's click must reach the bridge (the recall
// request), turn every lamp to the scene's state, and make the card current; what the bridge
// creates shows without a restart, as its event stream announces it.
class ZoneScenesWalkTest : public ColourPickerFixture {
protected:
    void EditConfiguration(rapidjson::Document& config) override {
        if (linkedAtStart)
            ColourPickerFixture::EditConfiguration(config);
        else
            ScreenWalkFixture::EditConfiguration(config);
    }

    QJsonObject SimulatorState() const {
        return QJsonDocument::fromJson(QByteArray::fromStdString(SimulatorControl("GET", "/control/state").body))
            .object();
    }
    QJsonArray SimulatorScenes() const { return SimulatorState()["scenes"].toArray(); }
    std::optional<QJsonObject> SimulatorScene(const QString& name) const {
        for (const QJsonValue& scene : SimulatorScenes()) {
            if (scene.toObject()["name"].toString() == name)
                return scene.toObject();
        }
        return std::nullopt;
    }
    // How many recalls of the scene (by its version 2 id) reached the bridge.
    size_t Recalls(const QString& sceneId) const {
        const QJsonArray requests =
            QJsonDocument::fromJson(QByteArray::fromStdString(SimulatorControl("GET", "/control/requests").body))
                .array();
        size_t count = 0;
        for (const QJsonValue& value : requests) {
            const QJsonObject request = value.toObject();
            count += request["method"].toString() == "PUT" &&
                     request["path"].toString() == "/vorn/v2/resource/scene/" + sceneId &&
                     request["body"].toString().contains("\"recall\"");
        }
        return count;
    }
    static Locator Card(const QString& label) { return With("ITEM_SceneCardV2", "label", label); }
    static std::vector<const TreeItem*> Cards(const ItemTree& tree) {
        std::vector<const TreeItem*> cards;
        for (const TreeItem& item : tree.items) {
            if (item.shown && item.type == "ITEM_SceneCardV2" && !item.properties.value("createNew").toBool())
                cards.push_back(&item);
        }
        return cards;
    }

    // Whether every lamp of the scene is in the scene's state at the simulator; what differs.
    bool LampsAtTheScene(const QJsonObject& scene, std::string& differs) const {
        differs.clear();
        const QJsonArray lamps = SimulatorState()["lights"].toArray();
        for (const QJsonValue& wantedValue : scene["lights"].toArray()) {
            const QJsonObject wanted = wantedValue.toObject();
            const auto lamp = std::find_if(lamps.begin(), lamps.end(),
                                           [&](const QJsonValue& l) { return l.toObject()["id"] == wanted["id"]; });
            if (lamp == lamps.end()) {
                differs += "lamp " + wanted["id"].toString().toStdString() + " missing; ";
                continue;
            }
            const QJsonObject is = lamp->toObject();
            const std::string name = "lamp " + wanted["id"].toString().toStdString();
            if (is["on"] != wanted["on"]) {
                differs += name + " on " + (is["on"].toBool() ? "true" : "false") + "; ";
                continue;
            }
            if (!wanted["on"].toBool())
                continue;
            if (std::abs(is["brightness"].toDouble() - wanted["brightness"].toDouble()) > 0.5)
                differs += name + " brightness " + std::to_string(is["brightness"].toDouble()) + " for " +
                           std::to_string(wanted["brightness"].toDouble()) + "; ";
            if (wanted.contains("xy")) {
                const QJsonArray a = is["xy"].toArray();
                const QJsonArray b = wanted["xy"].toArray();
                if (QLineF(a[0].toDouble(), a[1].toDouble(), b[0].toDouble(), b[1].toDouble()).length() > 0.002)
                    differs += name + " xy (" + std::to_string(a[0].toDouble()) + ", " +
                               std::to_string(a[1].toDouble()) + ") for (" + std::to_string(b[0].toDouble()) + ", " +
                               std::to_string(b[1].toDouble()) + "); ";
            }
        }
        return differs.empty();
    }

    // A click on the scene's card, as the user makes it: the bridge recalls the scene, every lamp
    // takes the scene's state, and the card becomes the current one.
    // The scenes of `names` whose cards lie in the window, in the order of the cards.
    static std::vector<QString> CardsInTheWindow(const ItemTree& tree, const std::vector<QString>& names) {
        const QRectF window(0, 0, tree.geometry.width(), tree.geometry.height());
        std::vector<QString> found;
        for (const TreeItem& item : tree.items) {
            const QString label = item.properties.value("label").toString();
            if (item.shown && item.type == "ITEM_SceneCardV2" && window.contains(item.rect.center()) &&
                std::find(names.begin(), names.end(), label) != names.end())
                found.push_back(label);
        }
        return found;
    }

    void RecallByClick(const QString& label) {
        SCOPED_TRACE("scene " + label.toStdString());
        const std::optional<QJsonObject> scene = SimulatorScene(label);
        ASSERT_TRUE(scene) << "the bridge has no scene " << label.toStdString();
        const QString id = (*scene)["v2id"].toString();
        const size_t before = Recalls(id);
        ASSERT_TRUE(Perform({"SceneCardClicked", {Click(Card(label))}, Card(label), {}, {}, {}}));
        EXPECT_TRUE(WaitUntil([&] { return Recalls(id) > before; }, 10s))
            << "no recall of " << id.toStdString() << " reached the bridge\n"
            << SimulatorControl("GET", "/control/requests").body << ProgramOutput();
        std::string differs;
        EXPECT_TRUE(WaitUntil([&] { return LampsAtTheScene(*scene, differs); }, 10s)) << differs;
        const auto tree = LookUntil([&](const ItemTree& t) {
            const TreeItem* card = FindShown(t, Card(label));
            return card != nullptr && card->properties.value("current").toBool();
        });
        if (const auto shown = Look())
            SavePicture(*shown, "Recalled-" + label.toStdString());
        EXPECT_TRUE(tree) << "the card of " << label.toStdString() << " did not become the current one";
    }

    // The create-scene card, the picker's Save (with one lamp turned to the wheel's green first,
    // when asked): the bridge gets the new scene, which shows as a card at once. Its name; empty
    // (with a failure) when it did not come.
    QString CreateAScene(bool turnALampGreen) {
        const QJsonArray before = SimulatorScenes();
        const Locator addScene = Type("ITEM_ButtonAddScene");
        // The picker itself is checked by the colour-picker walk; here it only makes the scene.
        const auto picker = WalkTo({"NewScenePicker", {Click(addScene)}, Picker("OpenNew"), {}, {}, {}, {}, false});
        if (!picker)
            return {};
        if (turnALampGreen) {
            const auto droplets = LookUntil([&](const ItemTree& t) { return !Droplets(t).empty(); });
            if (!droplets || DragALightsDroplet(*droplets, kGreenOnTheWheel).empty()) {
                ADD_FAILURE() << "no lamp of the new scene turned green";
                return {};
            }
        }
        if (!WalkTo({"NewSceneSaved", {Click(Named("saveButton"))}, addScene, Picker("OpenNew"), {}, {}, {}, false}))
            return {};
        QJsonArray after;
        if (!WaitUntil([&] { return (after = SimulatorScenes()).size() > before.size(); }, 10s)) {
            ADD_FAILURE() << "no scene was created at the bridge";
            return {};
        }
        const QString name = after.last().toObject()["name"].toString();
        EXPECT_EQ(after.last().toObject()["lights"].toArray().size(), 3) << "the new scene holds every lamp";
        const auto shown = LookUntil([&](const ItemTree& t) { return FindShown(t, Card(name)) != nullptr; });
        if (!shown) {
            ADD_FAILURE() << "the new scene " << name.toStdString() << " shows no card";
            return {};
        }
        SavePicture(*shown, "NewSceneCard");
        return name;
    }

    // The delete button of the hovered card: its picture differs visibly from its white circle
    // (a fifth of the circle's pixels at least are clearly darker than white).
    void ExpectTheDeletePictureShows() {
        int dark = 0, inside = 0;
        const auto shown = LookUntil([&](const ItemTree& t) {
            const TreeItem* button = FindShown(t, Named("deleteButton"));
            if (button == nullptr)
                return false;
            const QRectF circle = button->rect;
            dark = inside = 0;
            for (int x = static_cast<int>(circle.left()); x < circle.right(); ++x) {
                for (int y = static_cast<int>(circle.top()); y < circle.bottom(); ++y) {
                    if (QLineF(QPointF(x + 0.5, y + 0.5), circle.center()).length() >= circle.width() / 2 - 2)
                        continue;
                    const QRgb pixel = t.picture.pixel(x, y);
                    ++inside;
                    dark += std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) < 150;
                }
            }
            return inside > 0 && dark >= inside / 5;
        });
        if (const auto last = Look())
            SavePicture(*last, "DeleteButton");
        EXPECT_TRUE(shown) << "of the delete circle's " << inside << " pixels " << dark
                           << " are darker than its white: its picture does not show";
    }

    // A colour's channels divided by its largest: what a brightness leaves alone.
    using Shade = std::array<double, 3>;
    static Shade ShadeOf(double red, double green, double blue) {
        const double largest = std::max({red, green, blue, 1e-6});
        return {red / largest, green / largest, blue / largest};
    }
    // The lamps' colours as the simulator holds them (an unlit lamp keeps its colour), each as the
    // screen colour of its chromaticity.
    std::vector<Shade> LampShades() const {
        std::vector<Shade> shades;
        for (const QJsonValue& value : SimulatorState()["lights"].toArray()) {
            const QJsonArray xy = value.toObject()["xy"].toArray();
            const qirstream::Color colour = qirstream::Color::FromXY(xy[0].toDouble(), xy[1].toDouble(), 1.0, 1.0);
            shades.push_back(ShadeOf(colour.GetR(), colour.GetG(), colour.GetB()));
        }
        return shades;
    }
    // The area plate's colours as the window shows them at its left end, middle and right end,
    // between the area's texts and its brightness slider.
    static std::vector<Shade> PlateShades(const ItemTree& tree) {
        std::vector<Shade> shades;
        const TreeItem* plate = FindShown(tree, Id("areaCard"));
        if (plate == nullptr)
            return shades;
        for (const double along : {0.02, 0.5, 0.98}) {
            const QColor shown = ShownAt(tree, QPointF(plate->rect.left() + along * plate->rect.width(),
                                                       plate->rect.top() + 0.62 * plate->rect.height()));
            shades.push_back(ShadeOf(shown.redF(), shown.greenF(), shown.blueF()));
        }
        return shades;
    }
    // Whether every shade of `a` is one of `b`'s, and the other way round.
    static bool SameShades(const std::vector<Shade>& a, const std::vector<Shade>& b) {
        const auto near = [](const Shade& x, const Shade& y) {
            return std::abs(x[0] - y[0]) <= kShadeTolerance && std::abs(x[1] - y[1]) <= kShadeTolerance &&
                   std::abs(x[2] - y[2]) <= kShadeTolerance;
        };
        const auto within = [&](const std::vector<Shade>& some, const std::vector<Shade>& others) {
            return std::all_of(some.begin(), some.end(), [&](const Shade& shade) {
                return std::any_of(others.begin(), others.end(),
                                   [&](const Shade& other) { return near(shade, other); });
            });
        };
        return !a.empty() && !b.empty() && within(a, b) && within(b, a);
    }
    static std::string ShadesText(const std::vector<Shade>& shades) {
        std::ostringstream text;
        text.precision(2);
        for (const Shade& shade : shades)
            text << " (" << shade[0] << ", " << shade[1] << ", " << shade[2] << ")";
        return text.str();
    }

    // The card's editor, one lamp's droplet dragged to a point of the wheel, Save (at `saved`).
    void EditAndSave(const QString& label, const QPointF& onWheel, std::chrono::steady_clock::time_point& saved) {
        SCOPED_TRACE("edit of " + label.toStdString());
        ASSERT_TRUE(WalkTo({"CardOptions", {Hover(Card(label))}, Named("editButton"), {}, {}, {}, {}, false}));
        ASSERT_TRUE(WalkTo({"SceneEdit", {Click(Named("editButton"))}, Picker("OpenEdit"), {}, {}, {}, {}, false}));
        const auto droplets = LookUntil([&](const ItemTree& t) { return !Droplets(t).empty(); });
        ASSERT_TRUE(droplets);
        ASSERT_FALSE(DragALightsDroplet(*droplets, onWheel).empty());
        saved = std::chrono::steady_clock::now();
        ASSERT_TRUE(
            WalkTo({"SceneEdited", {Click(Named("saveButton"))}, Card(label), Picker("OpenEdit"), {}, {}, {}, false}));
    }
    // The plate shows the lamps' colours (as the simulator holds them) soon after `since`.
    void ExpectThePlateShowsTheLamps(const std::string& what, std::chrono::steady_clock::time_point since) {
        std::vector<Shade> lamps, plate;
        const auto shown = LookUntil(
            [&](const ItemTree& t) {
                lamps = LampShades();
                plate = PlateShades(t);
                return SameShades(plate, lamps);
            },
            15s);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since);
        if (const auto last = Look())
            SavePicture(*last, "Plate-" + what);
        EXPECT_TRUE(shown) << what << ": the plate shows" << ShadesText(plate) << ", the lamps" << ShadesText(lamps);
        if (shown)
            std::cout << what << ": the plate showed the lamps " << took.count() << " ms after Save\n";
    }

    bool linkedAtStart = true;
};

TEST_P(ZoneScenesWalkTest, ALinkedAreasCardsRecallTheirScenesAndANewSceneJoinsThem) {
    ASSERT_NO_FATAL_FAILURE(StartAtTheMainMenu());
    ASSERT_TRUE(WalkTo({"LinkedScenes", {Click(With("ITEM_ButtonMode", "appMode", 0))}, Card("Relax"), {}, {}, {}}));
    RecallByClick("Relax");
    const QString created = CreateAScene(false);
    ASSERT_FALSE(created.isEmpty());
    RecallByClick(created);
}

// The lamps show a new scene once it is saved: the card that was current is no longer, and its
// click recalls its scene again.
TEST_P(ZoneScenesWalkTest, AfterANewSceneTheCardThatWasCurrentIsNotAndItsClickRecallsIt) {
    ASSERT_NO_FATAL_FAILURE(StartAtTheMainMenu());
    ASSERT_TRUE(WalkTo({"LinkedScenes", {Click(With("ITEM_ButtonMode", "appMode", 0))}, Card("Relax"), {}, {}, {}}));
    RecallByClick("Relax");
    const QString created = CreateAScene(true);
    ASSERT_FALSE(created.isEmpty());
    const auto noneCurrent = LookUntil([](const ItemTree& t) {
        const std::vector<const TreeItem*> cards = Cards(t);
        return !cards.empty() && std::none_of(cards.begin(), cards.end(), [](const TreeItem* card) {
            return card->properties.value("current").toBool();
        });
    });
    if (const auto shown = Look())
        SavePicture(*shown, "AfterTheNewScene");
    EXPECT_TRUE(noneCurrent) << "a card stays current while the lamps show the new scene " << created.toStdString();
    RecallByClick("Relax");
}

TEST_P(ZoneScenesWalkTest, AnExportedZonesScenesShowAndRecallWithoutARestart) {
    linkedAtStart = false;
    ASSERT_NO_FATAL_FAILURE(StartAtTheMainMenu());
    const bool german = GetParam().language == 2;
    const QString exportText = german ? "Als Zone exportieren" : "Export as Zone";
    const QString deleteText = german ? "Exportierte Zone löschen" : "Delete exported Zone";
    const Locator zoneButton = Named("zoneButton");
    const auto zoneButtonText = [&](const ItemTree& t) {
        const TreeItem* button = FindShown(t, zoneButton);
        for (const TreeItem& item : t.items) {
            if (button != nullptr && item.shown && item.isText && t.IsWithin(item, button->key))
                return QString::fromStdString(item.text);
        }
        return QString();
    };
    const QJsonArray zonesBefore = SimulatorState()["zones"].toArray();
    const QJsonArray scenesBefore = SimulatorScenes();

    const auto areas = WalkTo({"EntertainmentAreas",
                               {Click(Id("settingsButton")), Click(With("ITEM_ButtonSettings", "settingsId", 1))},
                               zoneButton,
                               {},
                               {},
                               {}});
    ASSERT_TRUE(areas);
    EXPECT_EQ(zoneButtonText(*areas).toStdString(), exportText.toStdString());
    const Locator popup = With("ITEM_DefaultScenesPopup", "state", "Opened");
    // The popup's own screen is walked with the other popups; here it only exports.
    ASSERT_TRUE(WalkTo({"ExportPopup", {Click(zoneButton)}, popup, {}, {}, {}, {}, false}));
    ASSERT_TRUE(WalkTo({"Exported", {Click(Named("okButton"))}, zoneButton, popup, {}, {}, {}, false}));

    // The bridge gets the zone and the ten chosen scenes in it.
    QJsonArray zones;
    ASSERT_TRUE(
        WaitUntil([&] { return (zones = SimulatorState()["zones"].toArray()).size() > zonesBefore.size(); }, 20s))
        << "no zone was created";
    const QString zone = zones.last().toObject()["id"].toString();
    std::vector<QString> exported;
    WaitUntil(
        [&] {
            exported.clear();
            for (const QJsonValue& scene : SimulatorScenes()) {
                if (scene.toObject()["zone"].toString() == zone)
                    exported.push_back(scene.toObject()["name"].toString());
            }
            return exported.size() == 10;
        },
        20s);
    ASSERT_EQ(exported.size(), 10u) << "scenes in the exported zone";

    // The card says the area now has its zone, without a restart.
    const auto linked = LookUntil([&](const ItemTree& t) { return zoneButtonText(t) == deleteText; });
    if (const auto shown = Look())
        SavePicture(*shown, "ExportedZoneCard");
    EXPECT_TRUE(linked) << "the area's card does not say " << deleteText.toStdString();

    // Scenes shows the zone's scenes as cards, and no built-in grid.
    ASSERT_TRUE(WalkTo({"SettingsClosed",
                        {Click(Locator{"ITEM_Button", {}, "closeButton", {}, {}, {}})},
                        Type("MENU_MainMenu"),
                        Type("MENU_Settings"),
                        {},
                        {},
                        {},
                        false}));
    // Ten cards run below the window's edge in the panel's own scrolling list: the cards are
    // judged by what they do, not walked for their place. Their first card comes once the bridge
    // has made the zone's scenes and announced them, which on a loaded machine takes a while; a
    // scene announced after the cards were made joins them at the end, so their order may differ
    // from the bridge's.
    const auto scenes = WalkTo({"ExportedScenes",
                                {Click(With("ITEM_ButtonMode", "appMode", 0))},
                                With("ITEM_SceneCardV2", "createNew", false),
                                {},
                                {},
                                {},
                                {},
                                false},
                               60s);
    ASSERT_TRUE(scenes) << "no card of the exported scenes\n" << ProgramOutput();
    const auto all = LookUntil([&](const ItemTree& t) {
        return std::all_of(exported.begin(), exported.end(),
                           [&](const QString& name) { return FindShown(t, Card(name)) != nullptr; });
    });
    ASSERT_TRUE(all) << "not every exported scene shows a card";
    EXPECT_EQ(FindShown(*all, Type("ITEM_ScenePanelV1")), nullptr) << "the built-in scenes still show beside the zone's";
    const std::vector<QString> inTheWindow = CardsInTheWindow(*all, exported);
    ASSERT_GE(inTheWindow.size(), 2u) << "the window shows fewer than two exported cards";
    RecallByClick(inTheWindow.front());
    RecallByClick(inTheWindow.back());
}

// "Export as Zone" asks which built-in scenes the zone gets: the popup's controls and texts are
// checked as on every screen, and its list of scenes stops only between rows, so that no tick box
// is cut at its fold.
TEST_P(ZoneScenesWalkTest, TheExportPopupShowsItsScenesInWholeRows) {
    linkedAtStart = false;
    ASSERT_NO_FATAL_FAILURE(StartAtTheMainMenu());
    const Locator zoneButton = Named("zoneButton");
    ASSERT_TRUE(WalkTo({"EntertainmentAreas",
                        {Click(Id("settingsButton")), Click(With("ITEM_ButtonSettings", "settingsId", 1))},
                        zoneButton,
                        {},
                        {},
                        {},
                        {},
                        false}));
    const std::vector<Exemption> asDesigned{
        {Locator{"QQuickText", {}, "label", {}, {}, "okButton"}, "c",
         "white on the green of Export as Zone (2.0:1), as on the sync button"}};
    auto tree = WalkTo({"ExportPopupChecked",
                        {Click(zoneButton)},
                        With("ITEM_DefaultScenesPopup", "state", "Opened"),
                        {},
                        {},
                        asDesigned});
    ASSERT_TRUE(tree);
    std::vector<std::string> seen;
    for (int turn = 0; turn < 10; ++turn) {
        const TreeItem* list = nullptr;
        for (const TreeItem& item : tree->items) {
            if (!item.shown || item.objectName.rfind("tick", 0) != 0 || !item.clip)
                continue;
            list = tree->Item(item.flickable);
            if (Inside(item.rect, *item.clip)) {
                if (std::find(seen.begin(), seen.end(), item.objectName) == seen.end())
                    seen.push_back(item.objectName);
            } else {
                EXPECT_FALSE(item.rect.intersects(*item.clip))
                    << item.objectName << " at " << RectText(item.rect) << " is cut by the list's fold at "
                    << RectText(*item.clip) << " (turned to "
                    << (list ? list->properties.value("contentY").toDouble() : -1) << ")";
            }
        }
        ASSERT_NE(list, nullptr) << "no tick box in the popup's list";
        SavePicture(*tree, "ExportPopupTurned-" + std::to_string(turn));
        if (list->properties.value("atYEnd").toBool())
            break;
        const std::string listKey = list->key;
        const double position = list->properties.value("contentY").toDouble();
        Pointer(*tree, list->rect.center(), true, 5, 1);
        tree = LookUntil([&](const ItemTree& t) {
            const TreeItem* turned = t.Item(listKey);
            return turned != nullptr && turned->properties.value("contentY").toDouble() != position;
        });
        ASSERT_TRUE(tree) << "the wheel does not turn the popup's list";
    }
    EXPECT_EQ(seen.size(), 10u) << "tick boxes shown whole while the list turned";
}

// A card's delete button shows its picture on its white circle. Edited in the picker (a lamp
// turned to the wheel's green, Save), the scene stays on the lamps and the area plate shows their
// colours, as after a recall.
TEST_P(ZoneScenesWalkTest, ACardsDeletePictureShowsAndAnEditShowsTheLampsOnTheAreaPlate) {
    ASSERT_NO_FATAL_FAILURE(StartAtTheMainMenu());
    ASSERT_TRUE(WalkTo({"LinkedScenes", {Click(With("ITEM_ButtonMode", "appMode", 0))}, Card("Relax"), {}, {}, {}}));
    RecallByClick("Relax");
    ASSERT_TRUE(WalkTo({"CardOptions", {Hover(Card("Relax"))}, Named("deleteButton"), {}, {}, {}}));
    ExpectTheDeletePictureShows();

    std::chrono::steady_clock::time_point saved;
    ASSERT_NO_FATAL_FAILURE(EditAndSave("Relax", kGreenOnTheWheel, saved));
    ExpectThePlateShowsTheLamps("AfterTheEdit", saved);
}

// Every saved edit shows on the area plate as on the lamps: an edit of the current card, of
// another card, and a second edit of the first card (each to a colour far from the one before).
TEST_P(ZoneScenesWalkTest, EverySavedEditShowsOnTheAreaPlateAsOnTheLamps) {
    ASSERT_NO_FATAL_FAILURE(StartAtTheMainMenu());
    ASSERT_TRUE(WalkTo({"LinkedScenes", {Click(With("ITEM_ButtonMode", "appMode", 0))}, Card("Relax"), {}, {}, {}}));
    const QString created = CreateAScene(false);
    ASSERT_FALSE(created.isEmpty());
    RecallByClick(created);
    const struct {
        const char* what;
        QString card;
        QPointF onWheel;
    } edits[] = {{"CurrentCardToGreen", created, kGreenOnTheWheel},
                 {"AnotherCardToRed", "Relax", kRedOnTheWheel},
                 {"ASecondEditToRed", created, kRedOnTheWheel}};
    for (const auto& edit : edits) {
        std::chrono::steady_clock::time_point saved;
        ASSERT_NO_FATAL_FAILURE(EditAndSave(edit.card, edit.onWheel, saved)) << edit.what;
        ExpectThePlateShowsTheLamps(edit.what, saved);
    }
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, ZoneScenesWalkTest,
                         ::testing::Values(Walk{"English", 0, 0, true}, Walk{"German", 2, 0, true}), WalkName);

}  // namespace
}  // namespace corvane::test::walk
