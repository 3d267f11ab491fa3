// The screen walk: build/bin/Corvane against the bridge simulator on a private Xvfb, reached and
// clicked as a user does, with real pointer events (xdotool, the XTEST extension) anywhere in the
// whole window. The program's item-tree probe (CORVANE_UI_PROBE, a test aid) says after every step
// what the window shows: every item with its rectangle, effective opacity, clipping, texts and, for
// each item that takes clicks, the item a press at its centre reaches, and a picture of the window's
// own rendering. On every screen and popup of the table, every shown and enabled control must
// (a) be the item a press at its centre reaches, (b) lie inside the window and inside its clipping
// parent (scrolled into view with the mouse wheel where it sits in a scrolling list), and every text
// must (c) differ from what is painted behind it by at least 3:1 (WCAG, large text) and not be cut
// short. (d) Each step of the table is a click (or hover) whose effect the table names, and
// config.json changes in the settings the step names and nowhere else. (e) No picture or other text
// is painted over a text (the settings menu's warning badges with an update found among them). In
// English and German.
// Besides the window: the first start's onboarding, walked the same way, and the tray menu, read
// and clicked as the desktop's tray host does it over D-Bus.

#include "common/app/OnlinePeerFixture.h"
#include "common/dbus/NotificationService.h"
#include "common/program/ProgramRigTest.h"
#include "common/qt/EventLoop.h"
#include "common/sim/ChildProcess.h"

#include "Source/Platform/LampColourGamut.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <QColor>
#include <QCryptographicHash>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineF>
#include <QRectF>
#include <QTextDocumentFragment>
#include <QUrl>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using corvane::test::ProgramRigTest;

// WCAG's minimum contrast for large text (and for the parts of controls).
constexpr double kMinimumContrast = 3.0;

// ---- the probe's picture of the window ----

struct TreeItem {
    std::string key;
    std::string parent;
    std::string type;
    std::string id;
    std::string objectName;
    QRectF rect;
    double opacity = 1;
    bool shown = false;
    bool enabled = true;
    std::optional<QRectF> clip;
    std::string flickable;
    bool isText = false;
    std::string text;
    QColor color;
    QRectF content;
    bool control = false;
    std::string receiver;
    // A rectangle's fill colour.
    std::optional<QColor> fill;
    struct Link {
        std::string url;
        QPointF press;
        std::string receiver;
    };
    std::vector<Link> links;
    QJsonObject properties;
    // The pictures and texts painted over this text's lines.
    std::vector<std::string> coveredBy;
};

QRectF RectOf(const QJsonValue& value) {
    const QJsonArray array = value.toArray();
    return QRectF(array.at(0).toDouble(), array.at(1).toDouble(), array.at(2).toDouble(), array.at(3).toDouble());
}

// The main window as the probe described it.
struct ItemTree {
    QRect geometry;
    QImage picture;
    std::vector<TreeItem> items;
    std::map<std::string, size_t> byKey;

    const TreeItem* Item(const std::string& key) const {
        const auto found = byKey.find(key);
        return found == byKey.end() ? nullptr : &items[found->second];
    }
    bool IsWithin(const TreeItem& item, const std::string& ancestorKey) const {
        for (const TreeItem* at = &item; at != nullptr; at = Item(at->parent)) {
            if (at->key == ancestorKey)
                return true;
        }
        return false;
    }
    // A short name of an item for messages: its type, id or object name, and the nearest named
    // ancestors.
    std::string Describe(const std::string& key) const {
        std::string path;
        int named = 0;
        for (const TreeItem* at = Item(key); at != nullptr && named < 4; at = Item(at->parent)) {
            std::string name = at->type;
            if (!at->id.empty())
                name += "#" + at->id;
            if (!at->objectName.empty())
                name += "(" + at->objectName + ")";
            if (at->isText && !at->text.empty())
                name += " \"" + at->text.substr(0, 40) + "\"";
            if (at == Item(key) || name.find_first_of("#(\"") != std::string::npos || name.rfind("QQuick", 0) != 0) {
                path = path.empty() ? name : name + " > " + path;
                ++named;
            }
        }
        return path.empty() ? "(gone)" : path;
    }
};

std::optional<ItemTree> ParseTree(const std::string& folder) {
    QFile file(QString::fromStdString(folder + "/tree.json"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    for (const QJsonValue& windowValue : root.value("windows").toArray()) {
        const QJsonObject window = windowValue.toObject();
        if (window.value("type").toString() != "Application")
            continue;
        ItemTree tree;
        const QJsonArray geometry = window.value("geometry").toArray();
        tree.geometry =
            QRect(geometry.at(0).toInt(), geometry.at(1).toInt(), geometry.at(2).toInt(), geometry.at(3).toInt());
        tree.picture = QImage(QString::fromStdString(folder) + "/" + window.value("picture").toString())
                           .convertToFormat(QImage::Format_RGB32);
        for (const QJsonValue& value : window.value("items").toArray()) {
            const QJsonObject object = value.toObject();
            TreeItem item;
            item.key = object.value("key").toString().toStdString();
            item.parent = object.value("parent").toString().toStdString();
            item.type = object.value("type").toString().toStdString();
            item.id = object.value("id").toString().toStdString();
            item.objectName = object.value("objectName").toString().toStdString();
            item.rect = RectOf(object.value("rect"));
            item.opacity = object.value("opacity").toDouble();
            item.shown = object.value("shown").toBool();
            item.enabled = object.value("enabled").toBool();
            if (object.contains("clip"))
                item.clip = RectOf(object.value("clip"));
            item.flickable = object.value("flickable").toString().toStdString();
            item.isText = object.contains("text");
            item.text = object.value("text").toString().toStdString();
            item.color = QColor(object.value("color").toString());
            item.content = RectOf(object.value("content"));
            item.control = object.value("control").toBool();
            if (object.contains("fill"))
                item.fill = QColor(object.value("fill").toString());
            item.receiver = object.value("receiver").toString().toStdString();
            for (const QJsonValue& link : object.value("links").toArray()) {
                const QJsonObject l = link.toObject();
                const QJsonArray press = l.value("press").toArray();
                item.links.push_back({l.value("url").toString().toStdString(),
                                      QPointF(press.at(0).toDouble(), press.at(1).toDouble()),
                                      l.value("receiver").toString().toStdString()});
            }
            item.properties = object.value("properties").toObject();
            for (const QJsonValue& cover : object.value("coveredBy").toArray())
                item.coveredBy.push_back(cover.toString().toStdString());
            tree.byKey[item.key] = tree.items.size();
            tree.items.push_back(std::move(item));
        }
        if (tree.picture.isNull())
            return std::nullopt;
        return tree;
    }
    return std::nullopt;
}

// ---- finding items ----

// An item of the table: by QML type, object name, id and one property's value (each when given).
struct Locator {
    std::string type;
    std::string objectName;
    std::string id;
    std::string property;
    QJsonValue value;
    // The object name or type of an item it lies inside.
    std::string inside;

    bool Matches(const ItemTree& tree, const TreeItem& item) const {
        if (!type.empty() && item.type != type)
            return false;
        if (!objectName.empty() && item.objectName != objectName)
            return false;
        if (!id.empty() && item.id != id)
            return false;
        if (!property.empty() && item.properties.value(QString::fromStdString(property)) != value)
            return false;
        if (!inside.empty()) {
            const TreeItem* at = tree.Item(item.parent);
            while (at != nullptr && at->objectName != inside && at->type != inside)
                at = tree.Item(at->parent);
            if (at == nullptr)
                return false;
        }
        return true;
    }
    std::string Name() const {
        std::string name = inside.empty() ? type : inside + " > " + type;
        if (!objectName.empty())
            name += "(" + objectName + ")";
        if (!id.empty())
            name += "#" + id;
        if (!property.empty())
            name += "[" + property + "=" +
                    QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString() + "]";
        return name;
    }
};

Locator Type(const std::string& type) {
    return Locator{type, {}, {}, {}, {}, {}};
}
Locator Named(const std::string& objectName) {
    return Locator{{}, objectName, {}, {}, {}, {}};
}
Locator Id(const std::string& id) {
    return Locator{{}, {}, id, {}, {}, {}};
}
Locator With(const std::string& type, const std::string& property, const QJsonValue& value) {
    return Locator{type, {}, {}, property, value, {}};
}

// The first shown match in paint order.
const TreeItem* FindShown(const ItemTree& tree, const Locator& locator) {
    for (const TreeItem& item : tree.items) {
        if (item.shown && locator.Matches(tree, item))
            return &item;
    }
    return nullptr;
}

// The control that a click on the located item reaches: the item itself when it takes clicks,
// otherwise its first shown control inside it.
const TreeItem* ControlOf(const ItemTree& tree, const TreeItem& item) {
    if (item.control)
        return &item;
    for (const TreeItem& other : tree.items) {
        if (other.control && other.shown && other.enabled && tree.IsWithin(other, item.key))
            return &other;
    }
    return nullptr;
}

// ---- measuring the rendering ----

double Luminance(const QColor& colour) {
    const auto channel = [](double value) {
        value /= 255.0;
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) + 0.0722 * channel(colour.blue());
}

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What is painted behind a text: the per-channel median of the ring of pixels two pixels outside
// its laid-out text (glyphs do not reach there; the text's own background does).
std::optional<QColor> BackgroundAround(const QImage& picture, const QRect& text) {
    const QRect ring = text.adjusted(-2, -2, 2, 2);
    std::vector<int> red, green, blue;
    const auto take = [&](int x, int y) {
        if (!picture.rect().contains(x, y))
            return;
        const QRgb pixel = picture.pixel(x, y);
        red.push_back(qRed(pixel));
        green.push_back(qGreen(pixel));
        blue.push_back(qBlue(pixel));
    };
    for (int x = ring.left(); x <= ring.right(); ++x) {
        take(x, ring.top());
        take(x, ring.bottom());
    }
    for (int y = ring.top() + 1; y < ring.bottom(); ++y) {
        take(ring.left(), y);
        take(ring.right(), y);
    }
    if (red.size() < 8)
        return std::nullopt;
    const auto median = [](std::vector<int>& values) {
        std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
        return values[values.size() / 2];
    };
    return QColor(median(red), median(green), median(blue));
}

// The pixel of the rectangle whose contrast with the colour is highest.
QColor MostDistinct(const QImage& picture, const QRect& rect, const QColor& background) {
    QColor best = background;
    double bestContrast = 1;
    const QRect inside = rect.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel(picture.pixel(x, y));
            const double contrast = Contrast(pixel, background);
            if (contrast > bestContrast) {
                bestContrast = contrast;
                best = pixel;
            }
        }
    }
    return best;
}

QColor Over(const QColor& top, double alpha, const QColor& below) {
    const auto mix = [&](int a, int b) { return static_cast<int>(std::lround(a * alpha + b * (1 - alpha))); };
    return QColor(mix(top.red(), below.red()), mix(top.green(), below.green()), mix(top.blue(), below.blue()));
}

bool Inside(const QRectF& inner, const QRectF& outer) {
    return outer.adjusted(-1, -1, 1, 1).contains(inner);
}

// ---- the table ----

// A control the checks leave out on a screen, with the reason.
struct Exemption {
    Locator control;
    // The checks it is left out of: some of 'a', 'b', 'c' and 'e'.
    std::string checks;
    const char* why;
};

// One step of a user: a click (or several, or only a hover) on a located item, which the wheel
// first scrolls into view when it lies in a scrolling list.
struct Step {
    enum class Kind { Click, Hover } kind = Kind::Click;
    Locator target;
    int times = 1;
};

Step Click(const Locator& target, int times = 1) {
    return Step{Step::Kind::Click, target, times};
}
Step Hover(const Locator& target) {
    return Step{Step::Kind::Hover, target, 1};
}

struct WalkedScreen {
    const char* name;
    std::vector<Step> reach;
    // What the steps bring: shown once they took effect.
    Locator shows;
    // What they take away: no longer shown.
    std::optional<Locator> hides;
    // The settings of config.json the steps change ("Section/Key"); all others stay byte-identical.
    std::vector<std::string> settingsChanged;
    std::vector<Exemption> exemptions;
    // Settings the steps may change besides: a sync session's counts for the feedback question.
    std::vector<std::string> settingsTouched{};
    // Whether the controls and texts of this state are checked (a state reached only to change
    // something for the next row is not).
    bool check = true;
};

// Exemptions that hold on every screen.
const std::vector<Exemption>& CommonExemptions() {
    static const std::vector<Exemption> common{
        // The frameless window's grips and title strip take presses for moving and resizing; the
        // pages' own controls lie over the strip where they overlap it.
        {Type("WINDOW_Resizer"), "a", "a resize grip in the window's corner, under the pages where they overlap it"},
        {Id("dragArea"), "a", "the title strip that moves the window, under the pages' controls where they overlap it"},
        // Colours the screens' design fixes below 3:1 (measured: white on #7bcc00 is 2.0:1; the
        // card's line at 50 % over the lights' own colours falls to about 2:1 over warm whites).
        {Locator{"QQuickText", {}, "label", {}, {}, "ITEM_ButtonSync"}, "c",
         "white on the green of the sync button (2.0:1), as designed"},
        {Locator{"QQuickText", {}, "label", {}, {}, "submit"}, "c",
         "white on the green of the feedback's Submit (2.0:1), as designed"},
        {Id("statusLine"), "c",
         "the area card's status line at 50 % over a plate painted in the lights' colours, as designed"},
        {Id("areaName"), "c", "the area card's name over a plate painted in the lights' colours while they sync"},
    };
    return common;
}

// The walk in three parts, each from the program's start (each part is one ctest test with the
// time of one).
std::vector<WalkedScreen> WalkTable(int part) {
    const auto entry = [](int section) { return With("ITEM_ButtonSettings", "settingsId", section); };
    const auto panel = [](const std::string& screen) { return Type(screen); };
    const auto notifications = [](bool on) { return Locator{{}, "notificationsRow", {}, "checkedStart", on, {}}; };
    // The desktop-notifications switch clicked while it is `from`: it turns and writes its setting.
    // The start of the second and third parts: the main menu (checked in the first), then the
    // settings opened on a section.
    const WalkedScreen mainMenu{"MainMenu", {}, Type("MENU_MainMenu"), std::nullopt, {}, {}, {}, false};
    const auto settingsOpenedAt = [&](const char* name, int section, const std::string& screen) {
        return WalkedScreen{name, {Click(Id("settingsButton")), Click(entry(section))}, panel(screen), std::nullopt, {}, {}};
    };
    const auto toggleNotifications = [&](const char* name, bool from) {
        return WalkedScreen{
            name, {Click(notifications(from))}, notifications(!from), std::nullopt, {"App/NotificationEnabled"}, {}, {},
            false};
    };
    // The notice shown (its panel slid in) over the Scenes button.
    const Locator scenesNotice{"ITEM_NoticePanel", {}, {}, "state", QJsonValue(QStringLiteral("In")), "scenesNotice"};
    const Locator closeSettings{"ITEM_Button", {}, "closeButton", {}, {}, {}};
    if (part == 1)
        return {
            {"MainMenu", {}, Type("MENU_MainMenu"), std::nullopt, {}, {}},
            {"ScenesNoticeWhileSyncing",
             {Click(Type("ITEM_ButtonSync")), Hover(Id("scenesButton"))},
             scenesNotice,
             std::nullopt,
             {},
             {},
             {"App/Feedback"}},
            {"MainMenuSyncStopped",
             {Click(Type("ITEM_ButtonSync"))},
             Type("MENU_MainMenu"),
             scenesNotice,
             {},
             {},
             {"App/Feedback"},
             false},
            {"SettingsBridges",
             {Click(Id("settingsButton"))},
             panel("SCREEN_QirBridge"),
             Type("MENU_MainMenu"),
             {},
             {}},
            {"SettingsEntertainmentAreas", {Click(entry(1))}, panel("SCREEN_EntertainmentAreas"), std::nullopt, {}, {}},
            {"SettingsClosed", {Click(closeSettings)}, Type("MENU_MainMenu"), Type("MENU_Settings"), {}, {}, {}, false},
        };
    if (part == 2)
        return {
            mainMenu,
            settingsOpenedAt("SettingsGeneral", 2, "SCREEN_GeneralPreferences"),
            toggleNotifications("SettingsGeneralNotificationsOff", true),
            toggleNotifications("SettingsGeneralNotificationsOn", false),
            {"SettingsDisplay", {Click(entry(3))}, panel("SCREEN_DisplayPreferences"), std::nullopt, {}, {}},
            {"SettingsAudio", {Click(entry(10))}, panel("SCREEN_AudioPreferences"), std::nullopt, {}, {}},
            {"SettingsKeyboardShortcuts", {Click(entry(4))}, panel("SCREEN_KeyboardShortcuts"), std::nullopt, {}, {}},
            {"SettingsClosed", {Click(closeSettings)}, Type("MENU_MainMenu"), Type("MENU_Settings"), {}, {}, {}, false},
        };
    return {
        mainMenu,
        settingsOpenedAt("SettingsGames", 9, "SCREEN_GamePreferences"),
        {"AddGamePopup", {Click(Named("addGame"))}, Named("addGamePanel"), std::nullopt, {}, {}},
        {"AddGamePopupClosed",
         {Click(Locator{"ITEM_ButtonClose", {}, {}, {}, {}, "POPUP_AddGame"})},
         panel("SCREEN_GamePreferences"),
         Named("addGamePanel"),
         {},
         {},
         {},
         false},
        {"SettingsCheckForUpdates", {Click(entry(5))}, panel("SCREEN_CheckForUpdates"), std::nullopt, {}, {}},
        // The update service offers an update by now (see kUpdateOffered): the check finds it, and
        // the settings menu's entry says that action is required, with its warning badge.
        {"SettingsUpdateFound", {Click(Named("updateAction"))}, Named("warningBadge"), std::nullopt, {}, {}},
        {"SettingsMessaging", {Click(entry(7))}, panel("SCREEN_Messaging"), std::nullopt, {}, {}},
        {"SettingsFeedback", {Click(entry(8))}, panel("SCREEN_Feedback"), std::nullopt, {}, {}},
        {"SettingsAbout", {Click(entry(6))}, panel("SCREEN_AboutThisApp"), std::nullopt, {}, {}},
        // Five clicks on the maker's logo turn the developer options on.
        {"DeveloperOptionsEntry",
         {Click(Named("aboutLogo"), 5)},
         entry(11),
         std::nullopt,
         {"App/DeveloperMode"},
         {},
         {},
         false},
        {"SettingsDeveloperOptions", {Click(entry(11))}, panel("SCREEN_DeveloperOptions"), std::nullopt, {}, {}},
        {"SettingsClosed", {Click(closeSettings)}, Type("MENU_MainMenu"), Type("MENU_Settings"), {}, {}, {}, false},
    };
}

bool Exempt(const std::vector<Exemption>& exemptions, const ItemTree& tree, const TreeItem& item, char check) {
    for (const Exemption& exemption : exemptions) {
        if (exemption.checks.find(check) == std::string::npos)
            continue;
        for (const TreeItem* at = &item; at != nullptr; at = tree.Item(at->parent)) {
            if (exemption.control.Matches(tree, *at))
                return true;
            if (!exemption.control.type.empty() && exemption.control.type.rfind("QQuick", 0) == 0)
                break;
        }
    }
    return false;
}

// ---- the walk ----

struct Walk {
    const char* name;
    int language;  // App/Language
    int part;
    // Qt Quick's software renderer (-swr) instead of OpenGL.
    bool softwareRenderer = false;
};

void PrintTo(const Walk& walk, std::ostream* out) {
    *out << walk.name;
}

class ScreenWalkProgramTest : public ProgramRigTest, public ::testing::WithParamInterface<Walk> {
protected:
    bool RunsUnderThreadSanitizer() const override { return false; }

    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        // Every step waits for the program to draw and describe its window: at the address
        // sanitizer's pace a part no longer fits the time of one test. The program's memory is
        // checked under the sanitizer by the other program tests.
        GTEST_SKIP() << "the walk's pace under the address sanitizer";
#endif
        ProgramRigTest::SetUp();
    }

    void EditConfiguration(rapidjson::Document& config) override {
        config["App"]["Language"].SetInt(GetParam().language);
        config["App"]["ShowSplash"].SetUint(0);
    }

    std::string ProbeFolder() const { return scratch / "probe"; }

    // Starts the program with its item-tree probe answering in ProbeFolder().
    bool StartWithTheProbe() {
        std::filesystem::create_directories(ProbeFolder());
        SetEnv("CORVANE_UI_PROBE", ProbeFolder());
        return StartProgram();
    }

    // Asks the probe for the window as it is now.
    std::optional<ItemTree> Look() {
        const std::string sequence = std::to_string(++lookCount);
        corvane::test::ScratchFolder::write(ProbeFolder() + "/request.part", sequence);
        std::filesystem::rename(ProbeFolder() + "/request.part", ProbeFolder() + "/request");
        const bool answered =
            WaitUntil([&] { return corvane::test::ScratchFolder::read(ProbeFolder() + "/done") == sequence; }, 20s);
        if (!answered)
            return std::nullopt;
        return ParseTree(ProbeFolder());
    }

    // Looks until the predicate holds on what the window shows (animations settle meanwhile).
    std::optional<ItemTree> LookUntil(const std::function<bool(const ItemTree&)>& holds,
                                      std::chrono::milliseconds timeout = 10s) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        std::optional<ItemTree> tree;
        while (std::chrono::steady_clock::now() < end) {
            tree = Look();
            if (tree && holds(*tree)) {
                // Once more after the animations of the change have run.
                Pause(450ms);
                return Look();
            }
            Pause(150ms);
        }
        return std::nullopt;
    }

    void Pause(std::chrono::milliseconds time) {
        TestQt::RunEventsUntil([] { return false; }, time);
    }

    bool Pointer(const ItemTree& tree, const QPointF& scene, bool click, int button = 1, int times = 1) {
        const int x = tree.geometry.x() + static_cast<int>(std::lround(scene.x()));
        const int y = tree.geometry.y() + static_cast<int>(std::lround(scene.y()));
        // Without --sync, which waits for ever when the pointer is already there.
        if (display.run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}) != 0)
            return false;
        Pause(60ms);
        if (!click)
            return true;
        return display.run({"xdotool", "click", "--repeat", std::to_string(times), "--delay", "80",
                            std::to_string(button)}) == 0;
    }

    // The located item's control, scrolled into view with the wheel over its list when it lies in
    // one; nothing when it cannot be brought fully into view.
    std::optional<std::pair<ItemTree, std::string>> ControlInView(const Locator& wanted, bool itself,
                                                                  std::string& problem) {
        double lastPosition = -1;
        for (int turn = 0; turn < 40; ++turn) {
            auto tree = Look();
            if (!tree || FindShown(*tree, wanted) == nullptr) {
                tree = LookUntil([&](const ItemTree& t) { return FindShown(t, wanted) != nullptr; }, 5s);
            }
            const TreeItem* target = tree ? FindShown(*tree, wanted) : nullptr;
            if (target == nullptr) {
                problem = "nothing shown matches " + wanted.Name();
                return std::nullopt;
            }
            const TreeItem* control = itself ? target : ControlOf(*tree, *target);
            if (control == nullptr) {
                problem = wanted.Name() + " has no control to click";
                return std::nullopt;
            }
            const TreeItem* list = tree->Item(control->flickable);
            if (list == nullptr || !control->clip || Inside(control->rect, *control->clip)) {
                // A press on a list still moving stops the list instead of reaching the control.
                const double position = list != nullptr ? list->properties.value("contentY").toDouble() : 0;
                if (list != nullptr && position != lastPosition) {
                    lastPosition = position;
                    Pause(200ms);
                    continue;
                }
                return std::make_pair(*tree, control->key);
            }
            lastPosition = list->properties.value("contentY").toDouble();
            const bool below = control->rect.bottom() > control->clip->bottom();
            if (turn > 0 && list->properties.value(below ? "atYEnd" : "atYBeginning").toBool()) {
                problem = wanted.Name() + " cannot be scrolled into view: " + tree->Describe(control->key) + " at " +
                          RectText(control->rect) + ", its list ends at " + RectText(*control->clip);
                return std::nullopt;
            }
            Pointer(*tree, list->rect.center(), true, below ? 5 : 4, 2);
            Pause(300ms);
        }
        problem = wanted.Name() + " never came into view";
        return std::nullopt;
    }

    // The pointer off the window, so that no control stays hovered (hovered controls grow).
    void PointerAway(const ItemTree& tree) {
        Pointer(tree, QPointF(tree.geometry.width() + 40, tree.geometry.height() + 40), false);
    }

    // Turns the wheel over every scrolling list of the screen from its top to its end, checking
    // what each position shows; back to the top afterwards.
    void CheckScreen(const WalkedScreen& screen, ItemTree tree) {
        std::vector<Exemption> exemptions = CommonExemptions();
        exemptions.insert(exemptions.end(), screen.exemptions.begin(), screen.exemptions.end());
        std::set<std::string> seenInView;
        std::map<std::string, std::string> outOfView;
        std::set<std::string> reported;
        CheckState(screen, exemptions, tree, seenInView, outOfView, reported);

        std::vector<std::string> lists;
        for (const TreeItem& item : tree.items) {
            if (item.shown && item.properties.contains("contentY") && walkedLists.count(item.key) == 0 &&
                item.properties.value("contentHeight").toDouble() > item.rect.height() + 1) {
                lists.push_back(item.key);
            }
        }
        for (const std::string& listKey : lists) {
            int standing = 0;
            // One notch a turn: notches that a busy program takes in one go add up to a flick, which
            // carried a row past the view between two looks.
            for (int turn = 0; turn < 120 && standing < 3; ++turn) {
                const TreeItem* list = tree.Item(listKey);
                if (list == nullptr || list->properties.value("atYEnd").toBool())
                    break;
                const double before = list->properties.value("contentY").toDouble();
                Pointer(tree, list->rect.center(), true, 5, 1);
                // A busy machine may take a while to move the list: wait for the move (and let it
                // settle) before judging what is in view.
                auto next = LookUntil(
                    [&](const ItemTree& t) {
                        const TreeItem* l = t.Item(listKey);
                        return l == nullptr || l->properties.value("atYEnd").toBool() ||
                               l->properties.value("contentY").toDouble() != before;
                    },
                    3s);
                // Judged only once the list stands still: a look in the middle of its move, and the
                // next turn's wheel on top of the rest of it, could carry a row past the view unseen.
                double last = -1;
                if (auto settled = LookUntil(
                        [&](const ItemTree& t) {
                            const TreeItem* l = t.Item(listKey);
                            const double y = l == nullptr ? -1 : l->properties.value("contentY").toDouble();
                            const bool still = y == last;
                            last = y;
                            return still;
                        },
                        3s))
                    next = settled;
                if (!next)
                    next = Look();
                ASSERT_TRUE(next) << ProgramOutput();
                tree = *next;
                SavePicture(tree, std::string(screen.name) + "-scrolled-" + std::to_string(turn));
                CheckState(screen, exemptions, tree, seenInView, outOfView, reported);
                const TreeItem* moved = tree.Item(listKey);
                if (moved == nullptr)
                    break;
                standing = moved->properties.value("contentY").toDouble() == before ? standing + 1 : 0;
            }
            walkedLists.insert(listKey);
            const TreeItem* list = tree.Item(listKey);
            if (list != nullptr) {
                Pointer(tree, list->rect.center(), true, 4, 40);
                Pause(300ms);
                auto back = Look();
                ASSERT_TRUE(back);
                tree = *back;
            }
        }
        for (const auto& [key, problem] : outOfView) {
            if (seenInView.count(key) == 0) {
                ADD_FAILURE() << screen.name << ": (b) never fully in view, even scrolled to the end: " << problem;
            }
        }
    }

    void CheckState(const WalkedScreen& screen, const std::vector<Exemption>& exemptions, const ItemTree& tree,
                    std::set<std::string>& seenInView, std::map<std::string, std::string>& outOfView,
                    std::set<std::string>& reported) {
        const QRectF window(0, 0, tree.geometry.width(), tree.geometry.height());
        const auto report = [&](const std::string& key, const std::string& check, const std::string& text) {
            if (reported.insert(key + check).second) {
                ADD_FAILURE() << screen.name << " (" << GetParam().name << "): " << check << ": " << text;
            }
        };
        for (const TreeItem& item : tree.items) {
            if (!item.shown || item.opacity < 0.05)
                continue;
            const bool isControl = item.control && item.enabled;
            const bool isText = item.isText && !QString::fromStdString(item.text).trimmed().isEmpty();
            if (!isControl && !isText)
                continue;
            // A text is where its laid-out lines are.
            const QRectF region = item.isText ? item.content : item.rect;
            if (region.isEmpty())
                continue;
            const bool inWindow = Inside(region, window);
            const bool inClip = !item.clip || Inside(region, *item.clip);
            if (!inWindow || !inClip) {
                const std::string problem = tree.Describe(item.key) + " at " + RectText(region) +
                                            (inWindow ? " outside its clipping parent " + RectText(*item.clip)
                                                      : " outside the window " + RectText(window));
                // In a scrolling list it may come into view further down (a list walked on an
                // earlier screen was checked there).
                if (Exempt(exemptions, tree, item, 'b')) {
                } else if (!item.flickable.empty()) {
                    if (walkedLists.count(item.flickable) == 0)
                        outOfView.emplace(item.key, problem);
                } else {
                    report(item.key,
                           isControl ? "(b) control not inside the window and its clipping parent"
                                     : "(b) text cut by the window or its clipping parent",
                           problem);
                }
                continue;
            }
            seenInView.insert(item.key);
            if (isText && item.flickable.empty() && !Exempt(exemptions, tree, item, 'b')) {
                // The panel a text is painted on belongs to it: a notice cut by the window's edge
                // is cut even where its words still fit.
                const TreeItem* panel = tree.Item(item.parent);
                while (panel != nullptr && !(panel->fill && panel->fill->alpha() > 0))
                    panel = tree.Item(panel->parent);
                if (panel != nullptr && panel->rect.width() < window.width() && !Inside(panel->rect, window)) {
                    report(panel->key, "(b) the panel of a text is cut by the window",
                           tree.Describe(panel->key) + " at " + RectText(panel->rect) + " behind " +
                               tree.Describe(item.key));
                }
            }
            if (isControl && !Exempt(exemptions, tree, item, 'a'))
                CheckHit(tree, item, report);
            if (isText && !Exempt(exemptions, tree, item, 'c'))
                CheckText(tree, item, report);
            if (isText && !Exempt(exemptions, tree, item, 'e'))
                CheckUncovered(tree, item, report);
        }
    }

    template <typename Report>
    void CheckUncovered(const ItemTree& tree, const TreeItem& item, Report& report) {
        for (const std::string& cover : item.coveredBy) {
            report(item.key + cover, "(e) something is painted over a text",
                   tree.Describe(item.key) + " at " + RectText(item.content) + " under " + tree.Describe(cover));
        }
    }

    template <typename Report>
    void CheckHit(const ItemTree& tree, const TreeItem& item, Report& report) {
        const auto reaches = [&](const std::string& receiverKey) {
            if (receiverKey == item.key)
                return true;
            const TreeItem* receiver = tree.Item(receiverKey);
            // A shown control inside this one, or drawn on it and smaller (a switch on a card, a
            // popup's card over the backdrop that closes it), takes the click there by design; an
            // item the user does not see never may.
            return receiver != nullptr && receiver->shown &&
                   (tree.IsWithin(*receiver, item.key) ||
                    (Inside(receiver->rect, item.rect) && receiver->rect != item.rect));
        };
        if (item.isText) {
            for (const auto& link : item.links) {
                if (link.receiver != item.key) {
                    report(item.key + link.url, "(a) a press on the link reaches another item",
                           tree.Describe(item.key) + " link " + link.url + " -> " + tree.Describe(link.receiver));
                }
            }
            return;
        }
        if (!reaches(item.receiver)) {
            report(
                item.key, "(a) a press at the control's centre reaches another item",
                tree.Describe(item.key) + " -> " + (item.receiver.empty() ? "nothing" : tree.Describe(item.receiver)));
        }
    }

    template <typename Report>
    void CheckText(const ItemTree& tree, const TreeItem& item, Report& report) {
        // Disabled controls may be dim (WCAG leaves inactive parts out).
        if (!item.enabled)
            return;
        if (item.properties.value("truncated").toBool()) {
            report(item.key, "(c) text cut short", tree.Describe(item.key) + " in " + RectText(item.rect));
        }
        const QRect pixels = item.content.toAlignedRect();
        const auto background = BackgroundAround(tree.picture, pixels);
        if (!background)
            return;
        // A rich text paints its own colours (spans, links): the glyphs' colour is then the pixel
        // that differs most from the background.
        const bool richText = item.text.find('<') != std::string::npos;
        const QColor shown = richText ? MostDistinct(tree.picture, pixels, *background)
                                      : Over(item.color, item.color.alphaF() * item.opacity, *background);
        const double contrast = Contrast(shown, *background);
        if (contrast < kMinimumContrast) {
            std::ostringstream text;
            text << tree.Describe(item.key) << ": "
                 << (richText ? "glyphs " + shown.name().toStdString() : item.color.name(QColor::HexArgb).toStdString())
                 << " at opacity " << item.opacity << " over " << background->name().toStdString() << " gives "
                 << contrast << ":1";
            report(item.key, "(c) text not legible", text.str());
        }
    }

    static std::string RectText(const QRectF& rect) {
        std::ostringstream text;
        text << "(" << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height() << ")";
        return text.str();
    }

    // Runs the steps of a row; false (with a failure) when a step's target is not there.
    bool Perform(const WalkedScreen& screen) {
        for (const Step& step : screen.reach) {
            std::string problem;
            const auto found = ControlInView(step.target, step.kind == Step::Kind::Hover, problem);
            if (!found) {
                ADD_FAILURE() << screen.name << " (" << GetParam().name << "): (d) " << problem;
                return false;
            }
            const auto& [tree, key] = *found;
            const bool click = step.kind == Step::Kind::Click;
            if (!Pointer(tree, tree.Item(key)->rect.center(), click, 1, step.times)) {
                ADD_FAILURE() << "xdotool failed";
                return false;
            }
            Pause(300ms);
            if (click)
                PointerAway(tree);
        }
        return true;
    }

    // The catalogue of the walk's language.
    std::string LanguageCode() const {
        return GetParam().language == 2 ? "de" : "en";
    }

    std::string ConfigText() const { return corvane::test::ScratchFolder::read(DataFile("config.json")); }

    // Whether the two configurations are equal outside the named settings.
    static bool SameOutside(const std::string& before, const std::string& after,
                            const std::vector<std::string>& settings, const std::vector<std::string>& touched,
                            std::string& changed) {
        QJsonObject a = QJsonDocument::fromJson(QByteArray::fromStdString(before)).object();
        QJsonObject b = QJsonDocument::fromJson(QByteArray::fromStdString(after)).object();
        for (const std::string& setting : settings) {
            const auto slash = setting.find('/');
            const QString section = QString::fromStdString(setting.substr(0, slash));
            const QString key = QString::fromStdString(setting.substr(slash + 1));
            QJsonObject sa = a.value(section).toObject();
            QJsonObject sb = b.value(section).toObject();
            if (sa.value(key) == sb.value(key)) {
                changed = setting + " did not change";
                return false;
            }
            sa.remove(key);
            sb.remove(key);
            a.insert(section, sa);
            b.insert(section, sb);
        }
        for (const std::string& setting : touched) {
            const auto slash = setting.find('/');
            const QString section = QString::fromStdString(setting.substr(0, slash));
            QJsonObject sa = a.value(section).toObject();
            QJsonObject sb = b.value(section).toObject();
            sa.remove(QString::fromStdString(setting.substr(slash + 1)));
            sb.remove(QString::fromStdString(setting.substr(slash + 1)));
            a.insert(section, sa);
            b.insert(section, sb);
        }
        for (const QString& section : a.keys()) {
            if (a.value(section) != b.value(section)) {
                const QJsonObject sa = a.value(section).toObject();
                const QJsonObject sb = b.value(section).toObject();
                for (const QString& key : sa.keys()) {
                    if (sa.value(key) != sb.value(key))
                        changed += (section + "/" + key + " ").toStdString();
                }
                if (changed.empty())
                    changed = section.toStdString();
                return false;
            }
        }
        return true;
    }

    // The picture of the window when CORVANE_SCREENSHOT_DIR names a folder (for looking at it).
    void SavePicture(const ItemTree& tree, const std::string& name) const {
        const char* pictures = std::getenv("CORVANE_SCREENSHOT_DIR");
        if (pictures != nullptr && pictures[0] != '\0') {
            tree.picture.save(
                QString::fromStdString(std::string(pictures) + "/walk-" + GetParam().name + "-" + name + ".png"));
        }
    }

    // Takes the row's steps, waits (up to `timeout`) for what they show and hide, checks
    // config.json against the state before (`config`, then updated) and the controls and texts of
    // the state reached; false (with a failure) when the steps could not be taken or did not show it.
    bool WalkTo(const WalkedScreen& screen, std::string& config, std::chrono::milliseconds timeout = 10s) {
        if (!Perform(screen))
            return false;
        auto tree = LookUntil(
            [&](const ItemTree& t) {
                return FindShown(t, screen.shows) != nullptr &&
                       (!screen.hides || FindShown(t, *screen.hides) == nullptr);
            },
            timeout);
        if (!tree) {
            ADD_FAILURE() << screen.name << ": (d) the steps did not show " << screen.shows.Name()
                          << (screen.hides ? " and hide " + screen.hides->Name() : std::string());
            return false;
        }
        SavePicture(*tree, screen.name);
        // The configuration: the settings the row names change (within a few update passes),
        // nothing else.
        std::string now;
        std::string changed;
        WaitUntil(
            [&] {
                now = ConfigText();
                changed.clear();
                return SameOutside(config, now, screen.settingsChanged, screen.settingsTouched, changed);
            },
            screen.settingsChanged.empty() ? 1s : 5s);
        EXPECT_TRUE(SameOutside(config, now, screen.settingsChanged, screen.settingsTouched, changed))
            << screen.name << ": (d) config.json changed outside " << screen.settingsChanged.size()
            << " named settings: " << changed;
        if (screen.settingsChanged.empty() && screen.settingsTouched.empty()) {
            EXPECT_EQ(now, config) << screen.name << ": (d) config.json is not byte-identical";
        }
        config = now;
        if (screen.check) {
            CheckScreen(screen, *tree);
        }
        return true;
    }

    int lookCount = 0;
    // The scrolling lists already turned from top to end.
    std::set<std::string> walkedLists;
};

// What the update service answers once the window is up in the third part: an update to 9.9.9.
constexpr const char* kUpdateOffered =
    R"({"updates":[{"version":99,"versionName":"9.9.9","binaryUrl":"https://localhost/p.zip",)"
    R"("md5":"0123456789abcdef0123456789abcdef","fileSize":1000,"releaseNotes":""}]})";

TEST_P(ScreenWalkProgramTest, EveryControlOfEveryScreenTakesItsClick) {
    // The third part's update service: no update at the start (no update window), one once the
    // main window shows.
    std::unique_ptr<corvane::peer::OnlinePeer> updateService;
    if (GetParam().part == 3) {
        const std::string pki = corvane::test::OnlinePkiDir();
        ASSERT_FALSE(pki.empty()) << "the test PKI could not be made";
        updateService = corvane::test::MakeOnlinePeer(pki, "", "");
        SetEnv("CORVANE_UPDATE_BASE", "https://localhost:" + std::to_string(updateService->HttpsPort()));
        SetEnv("CORVANE_UPDATE_ROOTS", pki + "/root-p256.pem");
    }
    ASSERT_TRUE(StartWithTheProbe()) << ProgramOutput();
    corvane::test::RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();

    std::string config;
    for (const WalkedScreen& screen : WalkTable(GetParam().part)) {
        SCOPED_TRACE(screen.name);
        if (config.empty()) {
            auto first = LookUntil([&](const ItemTree& t) { return FindShown(t, screen.shows) != nullptr; }, 60s);
            ASSERT_TRUE(first) << "the main window never showed " << screen.shows.Name() << "\n" << ProgramOutput();
            Pause(1s);
            config = ConfigText();
            if (updateService)
                updateService->SetUpdateAnswer(200, kUpdateOffered);
        }
        if (!WalkTo(screen, config))
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, ScreenWalkProgramTest,
                         ::testing::Values(Walk{"EnglishMainMenuAndBridgeSettings", 0, 1},
                                           Walk{"EnglishPreferences", 0, 2},
                                           Walk{"EnglishOtherSettingsAndPopups", 0, 3},
                                           Walk{"GermanMainMenuAndBridgeSettings", 2, 1},
                                           Walk{"GermanPreferences", 2, 2}, Walk{"GermanOtherSettingsAndPopups", 2, 3}),
                         [](const ::testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });

// ---- the colour picker: the wheel's colours reach the droplets, a palette and a light ----

// The wheel is 312 × 312 in the picker's own coordinates; its usable disc has the radius 154.
constexpr double kWheelSize = 312;
// How far (largest channel difference) a droplet's colour may be from the wheel's picture at its
// tip, and from what the window shows there (scaled and filtered by the renderer).
constexpr int kPictureTolerance = 12;
constexpr int kShownTolerance = 24;
// How far a lamp's chromaticity may be from the one of the colour the droplet shows.
constexpr double kChromaticityTolerance = 0.01;
// How far the chromaticity of the wheel's pixel that a light's droplet opens on may be from the
// lamp's (the wheel has one pixel per few thousandths of chromaticity near its centre).
constexpr double kLocatedTolerance = 0.02;
// Points of the wheel's picture: its right is red, its bottom green (saturated, well inside the rim).
const QPointF kRedOnTheWheel(290, 156);
const QPointF kGreenOnTheWheel(156, 290);

int ColourDistance(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

std::string ColourText(const QColor& colour) {
    return colour.name().toStdString();
}

class ColourPickerWalkTest : public ScreenWalkProgramTest {
protected:
    void SetUp() override {
        ScreenWalkProgramTest::SetUp();
        if (IsSkipped())
            return;
        wheelPicture = QImage(":/UI/Images/DailyUI/IMG_color_picker.png").convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(wheelPicture.isNull());
    }

    // The simulator's version 2 id of one of its fixture's resources (a name-based UUID).
    static std::string SimulatorResourceId(const std::string& kind, const std::string& key) {
        QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString("A1B2C3FFFE123456/" + kind + "/" + key),
                                                     QCryptographicHash::Sha256)
                                .left(16);
        digest[6] = static_cast<char>((digest[6] & 0x0F) | 0x50);
        digest[8] = static_cast<char>((digest[8] & 0x3F) | 0x80);
        const std::string hex = digest.toHex().toStdString();
        return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
               hex.substr(20);
    }

    // The entertainment area is linked to the zone of its lights, so that the scene page shows
    // the bridge's scene cards with the create-scene card.
    void EditConfiguration(rapidjson::Document& config) override {
        ScreenWalkProgramTest::EditConfiguration(config);
        const std::string areaId = SimulatorResourceId("entertainment_configuration", "200");
        ASSERT_NE(SimulatorControl("GET", "/control/state").body.find(areaId), std::string::npos)
            << "the simulator names its area otherwise";
        auto& allocator = config.GetAllocator();
        rapidjson::Value group(rapidjson::kObjectType);
        group.AddMember("Id", rapidjson::Value(areaId.c_str(), allocator), allocator);
        group.AddMember("Brightness", 1.0, allocator);
        group.AddMember("LinkedZoneId", rapidjson::Value(SimulatorResourceId("zone", "1").c_str(), allocator),
                        allocator);
        group.AddMember("BridgeId", "", allocator);
        config["Core"]["EntertainmentGroup"].PushBack(group, allocator);
    }

    static Locator Picker(const char* state) {
        return Locator{"ITEM_ColorPicker", {}, {}, "state", QJsonValue(QString::fromLatin1(state)), {}};
    }
    // The picker lies over the whole window, its title strip included, and takes presses there.
    static std::vector<Exemption> OverThePicker() {
        return {
            {Type("WINDOW_Header"), "a", "the window's title strip lies under the open colour picker, as designed"}};
    }

    // Runs a row of the walk: its clicks, then what it shows, its controls and texts checked.
    std::optional<ItemTree> WalkTo(const WalkedScreen& screen) {
        if (!Perform(screen))
            return std::nullopt;
        auto tree = LookUntil([&](const ItemTree& t) {
            return FindShown(t, screen.shows) != nullptr && (!screen.hides || FindShown(t, *screen.hides) == nullptr);
        });
        if (!tree) {
            ADD_FAILURE() << screen.name << ": (d) the steps did not show " << screen.shows.Name();
            if (const auto shown = Look())
                SavePicture(*shown, std::string(screen.name) + "-not-reached");
            return std::nullopt;
        }
        SavePicture(*tree, screen.name);
        if (screen.check)
            CheckScreen(screen, *tree);
        return tree;
    }

    // The window's point over a point of the wheel's picture.
    static QPointF OnWindow(const ItemTree& tree, const QPointF& onWheel) {
        const TreeItem* wheel = FindShown(tree, Named("wheel"));
        if (wheel == nullptr)
            return {};
        return wheel->rect.topLeft() +
               QPointF(onWheel.x() * wheel->rect.width() / kWheelSize, onWheel.y() * wheel->rect.height() / kWheelSize);
    }
    static QPointF OnWheel(const ItemTree& tree, const QPointF& onWindow) {
        const TreeItem* wheel = FindShown(tree, Named("wheel"));
        if (wheel == nullptr)
            return {};
        const QPointF local = onWindow - wheel->rect.topLeft();
        return QPointF(local.x() * kWheelSize / wheel->rect.width(), local.y() * kWheelSize / wheel->rect.height());
    }
    // The wheel picture's own pixel under a point of the wheel.
    QColor PictureAt(const QPointF& onWheel) const {
        const int column = std::clamp(static_cast<int>(std::floor(onWheel.x() * wheelPicture.width() / kWheelSize)), 0,
                                      wheelPicture.width() - 1);
        const int row = std::clamp(static_cast<int>(std::floor(onWheel.y() * wheelPicture.height() / kWheelSize)), 0,
                                   wheelPicture.height() - 1);
        return QColor(wheelPicture.pixel(column, row));
    }
    static QColor ShownAt(const ItemTree& tree, const QPointF& onWindow) {
        return QColor(tree.picture.pixel(static_cast<int>(std::lround(onWindow.x())),
                                         static_cast<int>(std::lround(onWindow.y()))));
    }

    static std::vector<const TreeItem*> Droplets(const ItemTree& tree) {
        std::vector<const TreeItem*> droplets;
        for (const TreeItem& item : tree.items) {
            if (item.shown && item.type == "ITEM_ColorPickerDroplet")
                droplets.push_back(&item);
        }
        return droplets;
    }
    // A droplet's tip (its bottom centre) in the window.
    static QPointF Tip(const TreeItem& droplet) { return QPointF(droplet.rect.center().x(), droplet.rect.bottom()); }
    static QColor ColourOf(const TreeItem& droplet) {
        return QColor::fromString(droplet.properties.value("colorDrop").toString());
    }

    // A droplet's colour is the wheel's under its tip: the picture's pixel there, and what the
    // window showed there before the droplet came.
    void ExpectTheWheelsColour(const TreeItem& droplet, const ItemTree& shownBefore, const std::string& what) {
        const QPointF tip = Tip(droplet);
        const QColor colour = ColourOf(droplet);
        const QColor picture = PictureAt(OnWheel(shownBefore, tip));
        const QColor shown = ShownAt(shownBefore, tip);
        EXPECT_LE(ColourDistance(colour, picture), kPictureTolerance)
            << what << ": the droplet is " << ColourText(colour) << ", the wheel's picture " << ColourText(picture);
        EXPECT_LE(ColourDistance(colour, shown), kShownTolerance)
            << what << ": the droplet is " << ColourText(colour) << ", the window showed " << ColourText(shown);
    }

    // A click on the wheel as the user makes it: the pointer comes in over the wheel, then clicks.
    bool ClickOnTheWheel(const ItemTree& tree, const QPointF& onWheel) {
        const QPointF centre = OnWindow(tree, QPointF(kWheelSize / 2, kWheelSize / 2));
        const QPointF point = OnWindow(tree, onWheel);
        return Pointer(tree, (centre + point) / 2, false) && Pointer(tree, point, true);
    }

    // Presses the left button at `from`, moves in steps to `to` and releases there.
    bool Drag(const ItemTree& tree, const QPointF& from, const QPointF& to) {
        if (!Pointer(tree, from, false) || display.run({"xdotool", "mousedown", "1"}) != 0)
            return false;
        constexpr int kSteps = 12;
        for (int step = 1; step <= kSteps; ++step) {
            if (!Pointer(tree, from + (to - from) * step / kSteps, false))
                return false;
        }
        Pause(200ms);
        return display.run({"xdotool", "mouseup", "1"}) == 0;
    }

    // The user palettes of config.json: per palette its colours up to the first black one, with
    // their places on the wheel (fractions of its size).
    QJsonArray PalettesText() const {
        const QJsonObject config = QJsonDocument::fromJson(QByteArray::fromStdString(ConfigText())).object();
        return config["Core"].toObject()["AppMode"].toObject()["Music"].toObject()["Palettes"].toArray();
    }
    std::vector<std::vector<std::pair<QColor, QPointF>>> StoredPalettes() const {
        std::vector<std::vector<std::pair<QColor, QPointF>>> out;
        for (const QJsonValue& value : PalettesText()) {
            const QJsonArray rgb = value.toObject()["Palette"].toArray();
            const QJsonArray uv = value.toObject()["UV"].toArray();
            std::vector<std::pair<QColor, QPointF>> colours;
            for (qsizetype i = 0; i + 2 < rgb.size(); i += 3) {
                const QColor colour(rgb[i].toInt(), rgb[i + 1].toInt(), rgb[i + 2].toInt());
                if (colour == QColor(Qt::black))
                    break;
                const qsizetype place = i / 3 * 2;
                colours.emplace_back(colour, QPointF(uv[place].toDouble(), uv[place + 1].toDouble()));
            }
            out.push_back(colours);
        }
        return out;
    }

    // The chromaticity of a light (by either of its ids) as the simulator holds it.
    std::optional<QPointF> LampXY(const std::string& id) const {
        const corvane::test::ControlReply reply = SimulatorControl("GET", "/control/state");
        const QJsonObject state = QJsonDocument::fromJson(QByteArray::fromStdString(reply.body)).object();
        for (const QJsonValue& light : state["lights"].toArray()) {
            if (light.toObject()["id"].toString().toStdString() == id ||
                light.toObject()["v2id"].toString().toStdString() == id) {
                const QJsonArray xy = light.toObject()["xy"].toArray();
                return QPointF(xy[0].toDouble(), xy[1].toDouble());
            }
        }
        return std::nullopt;
    }
    static QPointF ChromaticityOf(const QColor& colour) {
        const Util::XYBrightness xy = Util::RGBToXYBrightness(
            static_cast<float>(colour.redF()), static_cast<float>(colour.greenF()), static_cast<float>(colour.blueF()));
        return QPointF(xy.x, xy.y);
    }

    // The program on its renderer, connected, its main menu shown.
    void StartAtTheMainMenu() {
        std::filesystem::create_directories(ProbeFolder());
        SetEnv("CORVANE_UI_PROBE", ProbeFolder());
        ASSERT_TRUE(
            StartProgram(GetParam().softwareRenderer ? std::vector<std::string>{"-swr"} : std::vector<std::string>{}))
            << ProgramOutput();
        // Made once the test's Qt application exists (its socket needs it).
        remote = std::make_unique<corvane::test::RemoteClient>();
        size_t next = 0;
        ASSERT_TRUE(ConnectWithTheBridgeUp(*remote, next)) << ProgramOutput();
        ASSERT_TRUE(LookUntil([](const ItemTree& t) { return FindShown(t, Type("MENU_MainMenu")) != nullptr; }, 60s))
            << ProgramOutput();
        Pause(1s);
    }
    void PickAPalette();
    void ColourALight();

    QImage wheelPicture;
    std::unique_ptr<corvane::test::RemoteClient> remote;
};

// Music, "+" under the palettes, a click on the wheel's red and one on its green, Save: two
// droplets in those colours, the preview bar from red to green, and one new palette in
// config.json with the wheel's colours at the clicked points.
void ColourPickerWalkTest::PickAPalette() {
    const Locator newPaletteTile = With("ITEM_ColorPalette", "createNewUserDefined", true);
    ASSERT_TRUE(WalkTo({"MusicPalettes", {Click(With("ITEM_ButtonMode", "appMode", 2))}, newPaletteTile, {}, {}, {}}));
    const size_t palettesBefore = StoredPalettes().size();
    auto tree = WalkTo({"PalettePicker", {Click(newPaletteTile)}, Picker("OpenNew"), {}, {}, OverThePicker()});
    ASSERT_TRUE(tree);
    ASSERT_TRUE(Droplets(*tree).empty());

    const ItemTree beforeClicks = *tree;
    std::vector<QColor> expected;
    for (const QPointF& onWheel : {kRedOnTheWheel, kGreenOnTheWheel}) {
        const size_t count = expected.size() + 1;
        ASSERT_TRUE(ClickOnTheWheel(beforeClicks, onWheel));
        tree = LookUntil([&](const ItemTree& t) { return Droplets(t).size() == count; });
        ASSERT_TRUE(tree) << "a click on the wheel at (" << onWheel.x() << ", " << onWheel.y() << ") added no droplet";
        const TreeItem& added = *Droplets(*tree).back();
        EXPECT_LE(QLineF(Tip(added), OnWindow(beforeClicks, onWheel)).length(), 2.0)
            << "the droplet is not at the click";
        ExpectTheWheelsColour(added, beforeClicks, "droplet " + std::to_string(count));
        expected.push_back(ColourOf(added));
    }
    PointerAway(*tree);
    tree = Look();
    ASSERT_TRUE(tree);
    SavePicture(*tree, "PalettePickerTwoDroplets");
    // The preview bar runs from the first droplet's colour to the second's.
    const TreeItem* bar = FindShown(*tree, Id("titleGradient"));
    ASSERT_NE(bar, nullptr);
    const QColor barStart = ShownAt(*tree, bar->rect.topLeft() + QPointF(4, 4));
    const QColor barEnd = ShownAt(*tree, bar->rect.topRight() + QPointF(-4, 4));
    EXPECT_LE(ColourDistance(barStart, expected[0]), kShownTolerance * 2) << "bar starts " << ColourText(barStart);
    EXPECT_LE(ColourDistance(barEnd, expected[1]), kShownTolerance * 2) << "bar ends " << ColourText(barEnd);
    ASSERT_TRUE(WalkTo({"PaletteSaved", {Click(Named("saveButton"))}, newPaletteTile, Picker("OpenNew"), {}, {}}));

    std::vector<std::vector<std::pair<QColor, QPointF>>> palettes;
    WaitUntil([&] { return (palettes = StoredPalettes()).size() > palettesBefore; }, 5s);
    const std::string palettesText = QJsonDocument(PalettesText()).toJson(QJsonDocument::Compact).toStdString();
    ASSERT_EQ(palettes.size(), palettesBefore + 1) << "stored palettes: " << palettesText;
    const auto& stored = palettes.back();
    ASSERT_EQ(stored.size(), 2u) << "stored palettes: " << palettesText;
    const QPointF clicked[] = {kRedOnTheWheel, kGreenOnTheWheel};
    for (size_t i = 0; i < stored.size(); ++i) {
        const QColor picture = PictureAt(clicked[i]);
        EXPECT_LE(ColourDistance(stored[i].first, picture), kPictureTolerance)
            << "palette colour " << i << " is " << ColourText(stored[i].first) << ", the wheel's is "
            << ColourText(picture);
        EXPECT_LE(QLineF(stored[i].second * kWheelSize, clicked[i]).length(), 2.0) << "palette place " << i;
    }
}

// Scenes, the create-scene card: the lights' droplets open where the wheel shows their colours;
// a light's droplet dragged onto the wheel's green turns the lamp that green.
void ColourPickerWalkTest::ColourALight() {
    const Locator addScene = Type("ITEM_ButtonAddScene");
    ASSERT_TRUE(WalkTo({"Scenes", {Click(With("ITEM_ButtonMode", "appMode", 0))}, addScene, {}, {}, {}}));
    auto tree = WalkTo({"ScenePicker", {Click(addScene)}, Picker("OpenNew"), {}, {}, OverThePicker()});
    ASSERT_TRUE(tree);
    tree = LookUntil([&](const ItemTree& t) { return !Droplets(t).empty(); });
    ASSERT_TRUE(tree);
    // The lights' droplets sit where the wheel has their colours: the droplet's colour is the
    // wheel's under it and has its lamp's chromaticity. The fixture's lamps 1 and 2 have one
    // colour and share a group droplet.
    const TreeItem* lightDroplet = nullptr;
    std::string lightId;
    for (const TreeItem* droplet : Droplets(*tree)) {
        const std::string linkId = droplet->properties.value("linkId").toString().toStdString();
        const bool group = linkId.rfind("group", 0) == 0;
        ExpectTheWheelsColour(*droplet, *tree, "light droplet " + linkId);
        const std::optional<QPointF> lamp = LampXY(group ? "1" : linkId);
        ASSERT_TRUE(lamp) << "no lamp for the droplet " << linkId;
        const QPointF placed = ChromaticityOf(ColourOf(*droplet));
        EXPECT_LE(QLineF(*lamp, placed).length(), kLocatedTolerance)
            << "the droplet " << linkId << " is at xy (" << placed.x() << ", " << placed.y() << "), its lamp at ("
            << lamp->x() << ", " << lamp->y() << ")";
        if (lightDroplet == nullptr && !group) {
            lightDroplet = droplet;
            lightId = linkId;
        }
    }
    ASSERT_NE(lightDroplet, nullptr) << "no droplet of a single light";

    const ItemTree beforeDrag = *tree;
    const QPointF grip(0, -lightDroplet->rect.height() / 2);
    const QPointF target = OnWindow(beforeDrag, kGreenOnTheWheel);
    ASSERT_TRUE(Drag(beforeDrag, Tip(*lightDroplet) + grip, target + grip));
    const auto droppedAtTarget = [&](const ItemTree& t) -> const TreeItem* {
        for (const TreeItem* droplet : Droplets(t)) {
            if (QLineF(Tip(*droplet), target).length() <= 2.0)
                return droplet;
        }
        return nullptr;
    };
    tree = LookUntil([&](const ItemTree& t) { return droppedAtTarget(t) != nullptr; });
    ASSERT_TRUE(tree) << "the dragged droplet is not at the wheel's green";
    SavePicture(*tree, "ScenePickerDragged");
    ExpectTheWheelsColour(*droppedAtTarget(*tree), beforeDrag, "dragged droplet");

    // The lamp takes the colour the wheel shows there.
    const QPointF wanted = ChromaticityOf(PictureAt(OnWheel(beforeDrag, target)));
    std::optional<QPointF> lamp;
    WaitUntil(
        [&] {
            lamp = LampXY(lightId);
            return lamp && QLineF(*lamp, wanted).length() <= kChromaticityTolerance;
        },
        10s);
    ASSERT_TRUE(lamp) << "the simulator has no light " << lightId;
    EXPECT_LE(QLineF(*lamp, wanted).length(), kChromaticityTolerance)
        << "the lamp is at xy (" << lamp->x() << ", " << lamp->y() << "), the wheel's colour at (" << wanted.x() << ", "
        << wanted.y() << ")";
    PointerAway(*tree);
}

TEST_P(ColourPickerWalkTest, APaletteTakesTheWheelsColours) {
    ASSERT_NO_FATAL_FAILURE(StartAtTheMainMenu());
    PickAPalette();
}

TEST_P(ColourPickerWalkTest, ALampTakesTheWheelsColour) {
    ASSERT_NO_FATAL_FAILURE(StartAtTheMainMenu());
    ColourALight();
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, ColourPickerWalkTest,
                         ::testing::Values(Walk{"EnglishColourPickerSoftware", 0, 0, true},
                                           Walk{"EnglishColourPickerOpenGL", 0, 0, false},
                                           Walk{"GermanColourPickerSoftware", 2, 0, true}),
                         [](const ::testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });

// ---- a palette made while Music syncs: selected, played by the lamps, edited, deleted ----

// How far (degrees) a lamp's hue may lie outside the hues of its palette: the lamps blend the
// palette's colours and the stream carries them through the lamps' gamut.
constexpr double kHueTolerance = 30;
// The palettes every installation has: the user's palettes follow them in the grid.
constexpr int kBuiltInPalettes = 5;

// The angle from `hue` to the shorter arc between the hues `a` and `b` (0 on the arc).
double HueDistanceFromArc(double hue, double a, double b) {
    const auto wrap = [](double angle) { return std::fmod(std::fmod(angle, 360.0) + 360.0, 360.0); };
    double length = wrap(b - a);
    if (length > 180) {
        std::swap(a, b);
        length = 360 - length;
    }
    const double along = wrap(hue - a);
    return along <= length ? 0 : std::min(along - length, 360 - along);
}

class MusicPaletteWalkTest : public ColourPickerWalkTest {
protected:
    void TearDown() override {
        player.Stop();
        ColourPickerWalkTest::TearDown();
    }

    static Locator Tile(int index) { return With("ITEM_ColorPalette", "index", index); }
    // The index of the tile the grid highlights as the selected palette (-1: none).
    static int HighlightedTile(const ItemTree& tree) {
        for (const TreeItem& item : tree.items) {
            if (item.shown && item.type == "ITEM_ColorPalette" && item.properties.value("current").toBool())
                return item.properties.value("index").toInt();
        }
        return -1;
    }
    int DefaultPalette() const {
        const QJsonObject config = QJsonDocument::fromJson(QByteArray::fromStdString(ConfigText())).object();
        const QJsonValue value = config["Core"].toObject()["AppMode"].toObject()["Music"].toObject()["DefaultPalette"];
        return value.isDouble() ? value.toInt() : -1;
    }

    // Waits until the grid highlights the tile `index` and config.json selects that palette.
    void ExpectSelected(int index, const std::string& when) {
        std::optional<ItemTree> tree = LookUntil([&](const ItemTree& t) { return HighlightedTile(t) == index; });
        if (!tree)
            tree = Look();
        ASSERT_TRUE(tree);
        SavePicture(*tree, "Selected-" + when);
        EXPECT_EQ(HighlightedTile(*tree), index) << when << ": the highlighted tile";
        int stored = -1;
        WaitUntil([&] { return (stored = DefaultPalette()) == index; }, 10s);
        EXPECT_EQ(stored, index) << when << ": DefaultPalette of config.json";
    }

    // Music sync started with the pointer while a sound plays: the lamps take its colours.
    void StartMusicSync() {
        ASSERT_TRUE(
            player.Start(pulse, {"Clicks", "clicks", ""},
                         pulse.WriteSignal(corvane::test::PulseServer::Signal::Clicks, 300.0, 0.6f, 440.0f, 0.3)));
        const Locator sync = Id("audioSync");
        ASSERT_TRUE(
            WalkTo({"MusicSyncing", {Click(With("ITEM_ButtonMode", "appMode", 2)), Click(sync)}, sync, {}, {}, {}}));
        ASSERT_TRUE(FramesArrive()) << "no frames reached the simulator\n" << ProgramOutput();
    }

    // The hues (degrees) of the lamps in the frames the simulator receives over `time`, of every
    // lamp bright and coloured enough to have one.
    std::vector<double> LampHues(std::chrono::milliseconds time) {
        std::vector<double> hues;
        std::set<int> seen;
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            const QJsonArray frames =
                QJsonDocument::fromJson(
                    QByteArray::fromStdString(SimulatorControl("GET", "/control/frames?last=25").body))
                    .array();
            for (const QJsonValue& value : frames) {
                const QJsonObject frame = value.toObject();
                if (!seen.insert(frame["index"].toInt()).second)
                    continue;
                EXPECT_EQ(frame["colorspace"].toInt(), 0) << "the frames carry no RGB";
                for (const QJsonValue& channel : frame["channels"].toArray()) {
                    const QJsonObject c = channel.toObject();
                    const QColor colour = QColor::fromRgbF(static_cast<float>(c["r"].toDouble() / 65535),
                                                           static_cast<float>(c["g"].toDouble() / 65535),
                                                           static_cast<float>(c["b"].toDouble() / 65535));
                    if (colour.valueF() > 0.15f && colour.hsvSaturationF() > 0.3f)
                        hues.push_back(colour.hsvHueF() * 360.0);
                }
            }
            Pause(400ms);
        }
        return hues;
    }

    // Every lamp hue over a few seconds lies within the hues of the palette's colours.
    void ExpectTheLampsPlay(const std::vector<std::pair<QColor, QPointF>>& palette, const std::string& when) {
        ASSERT_EQ(palette.size(), 2u);
        const double a = palette[0].first.hsvHueF() * 360.0;
        const double b = palette[1].first.hsvHueF() * 360.0;
        // The lamps blend from the colours before to the palette's first.
        Pause(3s);
        const std::vector<double> hues = LampHues(5s);
        EXPECT_GE(hues.size(), 40u) << when << ": too few coloured lamps in the frames\n" << ProgramOutput();
        size_t outside = 0;
        std::ostringstream examples;
        for (double hue : hues) {
            if (HueDistanceFromArc(hue, a, b) > kHueTolerance && ++outside <= 8)
                examples << " " << std::lround(hue);
        }
        EXPECT_EQ(outside, 0u) << when << ": of " << hues.size() << " lamp hues, " << outside
                               << " lie outside the palette's " << std::lround(a) << " to " << std::lround(b)
                               << " degrees, e.g." << examples.str();
    }

    // The user palette's pencil (shown while the pointer is over its tile): the picker in edit mode.
    void OpenToEdit(int index, const char* name) {
        const Locator pencil{{}, {}, "editMouse", {}, {}, "ITEM_ColorPalette"};
        std::vector<Exemption> exemptions = OverThePicker();
        exemptions.push_back({Locator{"QQuickText", {}, {}, {}, {}, "ITEM_ColorPickerDroplet"}, "c",
                              "a droplet's number is white on the droplet's own colour, as designed"});
        ASSERT_TRUE(WalkTo({name, {Hover(Tile(index)), Click(pencil)}, Picker("OpenEdit"), {}, {}, exemptions}));
    }

    // The point of the wheel's rim (well inside it) whose picture is nearest to `colour`.
    QPointF OnTheRimNearest(const QColor& colour) const {
        QPointF best;
        int bestDistance = 256;
        for (int degree = 0; degree < 360; ++degree) {
            const double angle = degree * M_PI / 180;
            const QPointF point(kWheelSize / 2 + 134 * std::cos(angle), kWheelSize / 2 + 134 * std::sin(angle));
            const int distance = ColourDistance(PictureAt(point), colour);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = point;
            }
        }
        return best;
    }

    corvane::test::PulsePlayer player;
};

// Music syncs to a sound; "+", two picks, Save: the new palette is selected (its tile highlighted,
// its index in config.json) and the lamps play its colours. Its red droplet dragged to the wheel's
// cyan, Save: the lamps follow. Deleted: the palette before it is selected.
TEST_P(MusicPaletteWalkTest, ANewPaletteAndItsEditReachTheLampsAndItsDeletionSelectsThePaletteBefore) {
    ASSERT_NO_FATAL_FAILURE(StartAtTheMainMenu());
    ASSERT_NO_FATAL_FAILURE(StartMusicSync());
    const size_t before = StoredPalettes().size();
    ASSERT_NO_FATAL_FAILURE(PickAPalette());
    const int created = kBuiltInPalettes + static_cast<int>(before);
    ExpectSelected(created, "created");
    auto palettes = StoredPalettes();
    ASSERT_EQ(palettes.size(), before + 1);
    ExpectTheLampsPlay(palettes.back(), "created");

    ASSERT_NO_FATAL_FAILURE(OpenToEdit(created, "PaletteEdit"));
    auto tree = LookUntil([](const ItemTree& t) { return Droplets(t).size() == 2; });
    ASSERT_TRUE(tree) << "the picker does not show the palette's two droplets";
    const TreeItem* red = Droplets(*tree)[0];
    for (const TreeItem* droplet : Droplets(*tree)) {
        if (ColourOf(*droplet).red() > ColourOf(*red).red())
            red = droplet;
    }
    // Cyan: the lamps' gamut keeps its hue (a deep blue turns violet on the way).
    const QPointF grip(0, -red->rect.height() / 2);
    const QPointF cyanOnTheWheel = OnTheRimNearest(QColor(0, 255, 255));
    const QColor cyan = PictureAt(cyanOnTheWheel);
    ASSERT_TRUE(Drag(*tree, Tip(*red) + grip, OnWindow(*tree, cyanOnTheWheel) + grip));
    ASSERT_TRUE(WalkTo({"PaletteEdited", {Click(Named("saveButton"))}, Tile(created), Picker("OpenEdit"), {}, {}}));
    const auto hasCyan = [&] {
        return palettes.size() == before + 1 && palettes.back().size() == 2 &&
               std::any_of(palettes.back().begin(), palettes.back().end(),
                           [&](const auto& colour) { return ColourDistance(colour.first, cyan) <= kPictureTolerance; });
    };
    WaitUntil([&] { return (palettes = StoredPalettes(), hasCyan()); }, 10s);
    ASSERT_TRUE(hasCyan()) << "the edit stored "
                           << QJsonDocument(PalettesText()).toJson(QJsonDocument::Compact).toStdString()
                           << ", the wheel's cyan is " << ColourText(cyan);
    ExpectSelected(created, "edited");
    ExpectTheLampsPlay(palettes.back(), "edited");

    ASSERT_NO_FATAL_FAILURE(OpenToEdit(created, "PaletteDelete"));
    const std::vector<Exemption> overTheWindow{
        {Type("WINDOW_Header"), "a", "the window's title strip lies under the open question, as designed"}};
    ASSERT_TRUE(
        WalkTo({"PaletteDeleteQuestion", {Click(Named("deleteButton"))}, Named("okButton"), {}, {}, overTheWindow}));
    ASSERT_TRUE(WalkTo({"PaletteDeleted", {Click(Named("okButton"))}, Tile(created), Tile(created + 1), {}, {}}));
    WaitUntil([&] { return StoredPalettes().size() == before; }, 10s);
    EXPECT_EQ(StoredPalettes().size(), before);
    ExpectSelected(created - 1, "deleted");
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, MusicPaletteWalkTest,
                         ::testing::Values(Walk{"EnglishMusicPalette", 0, 0, true},
                                           Walk{"GermanMusicPalette", 2, 0, true}),
                         [](const ::testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });

// ---- a linked area's scenes: the cards show the zone's scenes and recall them at the bridge ----

// The scene page of an area linked to a zone: the area linked at start (LinkedZoneId), or linked
// by "Export as Zone" in the running program. A card's click must reach the bridge (the recall
// request), turn every lamp to the scene's state, and make the card current; what the bridge
// creates shows without a restart, as its event stream announces it.
class ZoneScenesWalkTest : public ColourPickerWalkTest {
protected:
    void EditConfiguration(rapidjson::Document& config) override {
        if (linkedAtStart)
            ColourPickerWalkTest::EditConfiguration(config);
        else
            ScreenWalkProgramTest::EditConfiguration(config);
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

    // The create-scene card, the picker's Save: the bridge gets the new scene, which shows as a
    // card at once and recalls.
    void CreateASceneAndRecallIt() {
        const QJsonArray before = SimulatorScenes();
        const Locator addScene = Type("ITEM_ButtonAddScene");
        // The picker itself is checked by the colour-picker walk; here it only makes the scene.
        ASSERT_TRUE(WalkTo({"NewScenePicker", {Click(addScene)}, Picker("OpenNew"), {}, {}, {}, {}, false}));
        ASSERT_TRUE(
            WalkTo({"NewSceneSaved", {Click(Named("saveButton"))}, addScene, Picker("OpenNew"), {}, {}, {}, false}));
        QJsonArray after;
        ASSERT_TRUE(WaitUntil([&] { return (after = SimulatorScenes()).size() > before.size(); }, 10s))
            << "no scene was created at the bridge";
        const QString name = after.last().toObject()["name"].toString();
        EXPECT_EQ(after.last().toObject()["lights"].toArray().size(), 3) << "the new scene holds every lamp";
        const auto shown = LookUntil([&](const ItemTree& t) { return FindShown(t, Card(name)) != nullptr; });
        ASSERT_TRUE(shown) << "the new scene " << name.toStdString() << " shows no card";
        SavePicture(*shown, "NewSceneCard");
        RecallByClick(name);
    }

    bool linkedAtStart = true;
};

TEST_P(ZoneScenesWalkTest, ALinkedAreasCardsRecallTheirScenesAndANewSceneJoinsThem) {
    ASSERT_NO_FATAL_FAILURE(StartAtTheMainMenu());
    ASSERT_TRUE(WalkTo({"LinkedScenes", {Click(With("ITEM_ButtonMode", "appMode", 0))}, Card("Relax"), {}, {}, {}}));
    RecallByClick("Relax");
    CreateASceneAndRecallIt();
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
    // judged by what they do, not walked for their place.
    const auto scenes = WalkTo({"ExportedScenes",
                                {Click(With("ITEM_ButtonMode", "appMode", 0))},
                                Card(exported.front()),
                                {},
                                {},
                                {},
                                {},
                                false});
    ASSERT_TRUE(scenes) << "no card of the exported scene " << exported.front().toStdString();
    const auto all = LookUntil([&](const ItemTree& t) {
        return std::all_of(exported.begin(), exported.end(),
                           [&](const QString& name) { return FindShown(t, Card(name)) != nullptr; });
    });
    EXPECT_TRUE(all) << "not every exported scene shows a card";
    EXPECT_EQ(FindShown(all ? *all : *scenes, Type("ITEM_ScenePanelV1")), nullptr)
        << "the built-in scenes still show beside the zone's";
    RecallByClick(exported.front());
    RecallByClick(exported.back());
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, ZoneScenesWalkTest,
                         ::testing::Values(Walk{"English", 0, 0, true}, Walk{"German", 2, 0, true}),
                         [](const ::testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });

// ---- the tray menu ----

// The desktop's tray host on the test's private session bus (a StatusNotifierWatcher): says that a
// host is there, and keeps the services of the tray icons that register.
class TrayHost : public QDBusVirtualObject {
public:
    bool Start(const std::string& busAddress) {
        bus = QDBusConnection::connectToBus(QString::fromStdString(busAddress), kConnection);
        return bus.isConnected() && bus.registerService(kWatcher) && bus.registerVirtualObject(kPath, this);
    }
    ~TrayHost() override {
        bus.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(kConnection);
    }

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierWatcher\">"
            "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
            "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
            "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
            "</interface>");
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Qt answers the introspection itself, from introspect().
        if (message.interface() == QStringLiteral("org.freedesktop.DBus.Introspectable"))
            return false;
        const QList<QVariant> arguments = message.arguments();
        if (message.member() == QStringLiteral("RegisterStatusNotifierItem") && !arguments.isEmpty()) {
            const QString service = arguments[0].toString();
            // A path instead of a service name means the sender's own connection.
            items.push_back(service.startsWith('/') ? message.service() : service);
            connection.send(message.createReply());
        } else if (message.member() == QStringLiteral("RegisterStatusNotifierHost")) {
            connection.send(message.createReply());
        } else if (message.member() == QStringLiteral("Get") && arguments.size() == 2) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(Property(arguments[1].toString())))));
        } else if (message.member() == QStringLiteral("GetAll")) {
            QVariantMap all;
            for (const char* name :
                 {"IsStatusNotifierHostRegistered", "ProtocolVersion", "RegisteredStatusNotifierItems"})
                all.insert(QString::fromLatin1(name), Property(QString::fromLatin1(name)));
            connection.send(message.createReply(all));
        } else {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("not offered")));
        }
        return true;
    }

    QVariant Property(const QString& name) const {
        if (name == QStringLiteral("IsStatusNotifierHostRegistered"))
            return true;
        if (name == QStringLiteral("ProtocolVersion"))
            return 0;
        return QStringList(items.begin(), items.end());
    }

    inline static const QString kConnection = QStringLiteral("corvane-test-tray-host");
    inline static const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    inline static const QString kPath = QStringLiteral("/StatusNotifierWatcher");
    QDBusConnection bus{kConnection};
    std::vector<QString> items;
};

// One entry of a tray menu as the menu's D-Bus interface describes it.
struct TrayEntry {
    int id = 0;
    QString label;
    bool enabled = true;
    bool visible = true;
    bool separator = false;
};

void ReadMenuLayout(const QDBusArgument& layout, std::vector<TrayEntry>& entries) {
    layout.beginStructure();
    TrayEntry entry;
    QVariantMap properties;
    layout >> entry.id >> properties;
    entry.label = properties.value(QStringLiteral("label")).toString();
    entry.enabled = properties.value(QStringLiteral("enabled"), true).toBool();
    entry.visible = properties.value(QStringLiteral("visible"), true).toBool();
    entry.separator = properties.value(QStringLiteral("type")).toString() == QStringLiteral("separator");
    if (entry.id != 0)
        entries.push_back(entry);
    layout.beginArray();
    while (!layout.atEnd()) {
        QDBusVariant child;
        layout >> child;
        ReadMenuLayout(child.variant().value<QDBusArgument>(), entries);
    }
    layout.endArray();
    layout.endStructure();
}

// A menu text without its mnemonic: "&" in the catalogues, "_" on D-Bus ("__" for a "_").
QString WithoutMnemonic(QString text, QChar marker) {
    const QString placeholder = QStringLiteral("\x01");
    text.replace(QString(2, marker), placeholder);
    text.remove(marker);
    return text.replace(placeholder, QString(marker));
}

// The catalogue's text of a message in a language ("en": the English).
QString CatalogueText(const QString& context, const QString& source, const std::string& language) {
    const auto table = [](const std::string& name) {
        std::vector<QStringList> rows;
        QFile file(QString(CORVANE_SOURCE_DIR) + "/UI/translations/" + QString::fromStdString(name) + ".tsv");
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n'))
                rows.push_back(QString::fromUtf8(line).split('\t'));
        }
        return rows;
    };
    QString english;
    for (const QStringList& row : table("messages")) {
        if (row.size() == 3 && row[0] == context && row[1] == source)
            english = row[2];
    }
    if (language == "en")
        return english;
    for (const QStringList& row : table(language)) {
        if (row.size() == 2 && row[0] == english)
            return row[1];
    }
    return {};
}

// The tray menu as the desktop's tray host shows it (over the StatusNotifierItem and menu interfaces
// on the session bus): every entry in the user's language, and a click on each does what it says.
class TrayMenuWalk : public ScreenWalkProgramTest {
protected:
    // The window closed with its own button: the program stays in the tray.
    void CloseTheWindowWithItsButton() {
        const WalkedScreen closeWindow{"WindowClosed",
                                       {Click(Locator{{}, {}, "entry", {}, {}, "WINDOW_Header"})},
                                       Type("MENU_MainMenu"),
                                       std::nullopt,
                                       {},
                                       {},
                                       {},
                                       false};
        ASSERT_TRUE(Perform(closeWindow));
        ASSERT_TRUE(TestQt::RunEventsUntil([&] { return MainWindow().empty(); }, 10s))
            << "the window did not close";
    }

    // The menu as a host reads it when it opens it.
    std::vector<TrayEntry> Menu() {
        QDBusMessage opening =
            QDBusMessage::createMethodCall(menuService, menuPath, kMenuInterface, QStringLiteral("AboutToShow"));
        opening << 0;
        host.bus.call(opening, QDBus::Block, 5000);
        QDBusMessage layout =
            QDBusMessage::createMethodCall(menuService, menuPath, kMenuInterface, QStringLiteral("GetLayout"));
        layout << 0 << -1 << QStringList();
        const QDBusMessage reply = host.bus.call(layout, QDBus::Block, 5000);
        std::vector<TrayEntry> entries;
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 2)
            ReadMenuLayout(reply.arguments()[1].value<QDBusArgument>(), entries);
        return entries;
    }
    // The shown entry whose text is the catalogue's text of the source text.
    std::optional<TrayEntry> Entry(const std::vector<TrayEntry>& menu, const char* source) const {
        const QString wanted = WithoutMnemonic(
            CatalogueText(QStringLiteral("Corvane::TarvoApp"), QString::fromLatin1(source), LanguageCode()), '&');
        for (const TrayEntry& entry : menu) {
            if (entry.visible && !entry.separator && WithoutMnemonic(entry.label, '_') == wanted)
                return entry;
        }
        return std::nullopt;
    }
    // Waits until the menu holds the entry in the given state.
    std::optional<TrayEntry> WaitForEntry(const char* source, bool enabled) {
        std::optional<TrayEntry> found;
        TestQt::RunEventsUntil(
            [&] {
                found = Entry(Menu(), source);
                return found && found->enabled == enabled;
            },
            30s);
        return found && found->enabled == enabled ? found : std::nullopt;
    }
    // Registers the tray host, starts the program and finds the menu of its tray icon.
    void StartWithTheTrayMenu(corvane::test::RemoteClient& client, size_t& next) {
        ASSERT_TRUE(host.Start(sessionBus->Address()));
        ASSERT_TRUE(StartWithTheProbe()) << ProgramOutput();
        ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();
        ASSERT_TRUE(TestQt::RunEventsUntil([&] { return !host.items.empty(); }, 30s))
            << "no tray icon registered with the host\n"
            << ProgramOutput();
        menuService = host.items.front();
        QDBusMessage menuProperty =
            QDBusMessage::createMethodCall(menuService, QStringLiteral("/StatusNotifierItem"),
                                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        menuProperty << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
        const QDBusMessage reply = host.bus.call(menuProperty, QDBus::Block, 5000);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        menuPath = reply.arguments()[0].value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
    }
    bool ClickEntry(const TrayEntry& entry) {
        QDBusMessage event =
            QDBusMessage::createMethodCall(menuService, menuPath, kMenuInterface, QStringLiteral("Event"));
        event << entry.id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
        return host.bus.call(event, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    }

    inline static const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
    TrayHost host;
    QString menuService;
    QString menuPath;
};

TEST_P(TrayMenuWalk, EveryEntryOfTheTrayMenuIsInTheUsersLanguageAndDoesWhatItSays) {
    corvane::test::RemoteClient client;
    size_t next = 0;
    ASSERT_NO_FATAL_FAILURE(StartWithTheTrayMenu(client, next));

    // Connected and not syncing: Show, Stop light sync (off), Start light sync, Quit, in the
    // catalogue's words of the user's language.
    const auto start = WaitForEntry("L-&Start light sync", true);
    std::vector<std::string> labels;
    for (const TrayEntry& entry : Menu())
        labels.push_back(entry.separator ? "----" : entry.label.toStdString() + (entry.enabled ? "" : " (off)"));
    ASSERT_TRUE(start) << testing::PrintToString(labels);
    const auto show = Entry(Menu(), "L-&Show");
    const auto quit = Entry(Menu(), "L-&Quit");
    const auto stop = Entry(Menu(), "L-&Stop light sync");
    ASSERT_TRUE(show && quit && stop) << testing::PrintToString(labels);
    EXPECT_FALSE(stop->enabled);
    if (LanguageCode() != "en") {
        EXPECT_NE(WithoutMnemonic(start->label, '_'), QStringLiteral("Start light sync"));
    }

    // Start light sync: the session runs; Stop light sync: it ends.
    ASSERT_TRUE(ClickEntry(*start));
    EXPECT_TRUE(WaitForStatus(client, next, [](const corvane::test::ProgramStatus& s) { return s.state == "syncing"; }))
        << ProgramOutput();
    const auto stopNow = WaitForEntry("L-&Stop light sync", true);
    ASSERT_TRUE(stopNow) << "Stop light sync did not become usable while syncing";
    EXPECT_FALSE(Entry(Menu(), "L-&Start light sync")->enabled);
    ASSERT_TRUE(ClickEntry(*stopNow));
    EXPECT_TRUE(WaitForStatus(client, next, [](const corvane::test::ProgramStatus& s) { return s.state != "syncing"; }))
        << ProgramOutput();
    EXPECT_TRUE(WaitForEntry("L-&Start light sync", true));

    // The window closed with its own button (the program stays in the tray), then Show brings it back.
    ASSERT_NO_FATAL_FAILURE(CloseTheWindowWithItsButton());
    ASSERT_TRUE(ClickEntry(*show));
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return !MainWindow().empty(); }, 10s))
        << "Show did not bring the window back";

    // Quit ends the program the ordinary way.
    ASSERT_TRUE(ClickEntry(*quit));
    const auto exitCode = program.WaitForExit(30s);
    ASSERT_TRUE(exitCode.has_value()) << "Quit did not end the program\n" << ProgramOutput();
    EXPECT_EQ(*exitCode, 0) << ProgramOutput();
}

// The first close of the window to the tray says so, as a notice of the desktop in the user's
// language, and config.json remembers that it was said.
TEST_P(TrayMenuWalk, TheFirstCloseToTheTraySaysSoInTheUsersLanguage) {
    corvane::test::NotificationService notifications;
    ASSERT_TRUE(notifications.Start(sessionBus->Address()));
    ASSERT_TRUE(host.Start(sessionBus->Address()));
    ASSERT_TRUE(StartWithTheProbe()) << ProgramOutput();
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return !host.items.empty(); }, 30s))
        << "no tray icon registered with the host\n"
        << ProgramOutput();
    ASSERT_TRUE(LookUntil([](const ItemTree& t) { return FindShown(t, Type("MENU_MainMenu")) != nullptr; }, 60s));
    const auto firstCloseNotice = [&] {
        const QJsonObject config = QJsonDocument::fromJson(QByteArray::fromStdString(ConfigText())).object();
        return config["App"].toObject()["ShowFirstTimeNotifTray"].toBool();
    };
    ASSERT_TRUE(firstCloseNotice());

    ASSERT_NO_FATAL_FAILURE(CloseTheWindowWithItsButton());
    TestQt::RunEventsUntil([&] { return !notifications.shown.empty(); }, 10s);
    // A message the language's table lacks shows in English ("Information" is German too).
    const auto tr = [&](const char* source) {
        const QString context = QStringLiteral("Corvane::TarvoApp");
        const QString text = CatalogueText(context, QString::fromLatin1(source), LanguageCode());
        return (text.isEmpty() ? CatalogueText(context, QString::fromLatin1(source), "en") : text).toStdString();
    };
    const std::vector<std::string> said{tr("L-Information") + ": " +
                                        tr("L-The program will keep running in the system tray. To terminate the "
                                           "program, choose Quit in the context menu of the Qir menu bar item.")};
    EXPECT_EQ(notifications.shown, said) << ProgramOutput();
    EXPECT_TRUE(WaitUntil([&] { return !firstCloseNotice(); }, 10s)) << "config.json still asks for the notice";
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, TrayMenuWalk,
                         ::testing::Values(Walk{"EnglishTrayMenu", 0, 0}, Walk{"GermanTrayMenu", 2, 0}),
                         [](const ::testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });

// ---- the capture debug view, through beta access ----

// A beta user in developer mode whose beta access the beta-access service (the online peer, reached
// through the update base) confirms: the developer options show the beta group, and the tray menu
// the debug windows' entries, whose "Show Debug Image Window" opens the capture debug view.
class CaptureDebugViewWalk : public TrayMenuWalk {
protected:
    void SetUp() override {
        TrayMenuWalk::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const std::string pki = corvane::test::OnlinePkiDir();
        ASSERT_FALSE(pki.empty()) << "the test PKI could not be made";
        peer = corvane::test::MakeOnlinePeer(pki, "", "");
        peer->SetBetaAnswer(200, R"({"beta":true})");
        // By name: the peer's certificate is for localhost.
        SetEnv("CORVANE_UPDATE_BASE", "https://localhost:" + std::to_string(peer->HttpsPort()));
        SetEnv("CORVANE_UPDATE_ROOTS", pki + "/root-p256.pem");
    }

    void EditConfiguration(rapidjson::Document& config) override {
        TrayMenuWalk::EditConfiguration(config);
        config["App"]["BetaUser"].SetBool(true);
        config["App"]["DeveloperMode"].SetBool(true);
    }

    // A developer entry of the menu (its text is English in every language).
    std::optional<TrayEntry> DeveloperEntry(const QString& text) {
        std::optional<TrayEntry> found;
        TestQt::RunEventsUntil(
            [&] {
                for (const TrayEntry& entry : Menu()) {
                    if (entry.visible && entry.enabled && WithoutMnemonic(entry.label, '_') == text)
                        found = entry;
                }
                return found.has_value();
            },
            30s);
        return found;
    }

    // Whether the program shows a window of that title.
    bool WindowShown(const std::string& title) const {
        std::string windows;
        display.run({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(program.Pid()), "--name",
                     "^" + title + "$"},
                    &windows);
        return !windows.empty();
    }

    std::unique_ptr<corvane::peer::OnlinePeer> peer;
};

TEST_P(CaptureDebugViewWalk, ABetaUsersDeveloperModeOpensTheCaptureDebugView) {
    corvane::test::RemoteClient client;
    size_t next = 0;
    ASSERT_NO_FATAL_FAILURE(StartWithTheTrayMenu(client, next));
    ASSERT_EQ(peer->Requests("/default/lomrBetaWhitelist").size(), 1u)
        << "the beta query did not reach the beta-access service\n"
        << ProgramOutput();

    // The developer options with the beta group, walked and checked as the other screens are.
    ASSERT_TRUE(LookUntil([&](const ItemTree& t) { return FindShown(t, Type("MENU_MainMenu")) != nullptr; }, 60s))
        << ProgramOutput();
    Pause(1s);
    std::string config = ConfigText();
    // The settings open on their first entry, where their list is walked from its top.
    ASSERT_TRUE(WalkTo(
        {"SettingsBridges", {Click(Id("settingsButton"))}, Type("SCREEN_QirBridge"), Type("MENU_MainMenu"), {}, {}},
        config));
    ASSERT_TRUE(WalkTo({"SettingsDeveloperOptionsBetaAccess",
                        {Click(With("ITEM_ButtonSettings", "settingsId", 11))},
                        Named("betaGroup"),
                        std::nullopt,
                        {},
                        {}},
                       config));

    // A Video session gives the view a picture; the tray entry opens it.
    ASSERT_TRUE(StartVideoSession(client, next)) << ProgramOutput();
    const auto showImage = DeveloperEntry(QStringLiteral("Show Debug Image Window"));
    ASSERT_TRUE(showImage) << "no capture debug view in the tray menu";
    EXPECT_FALSE(WindowShown("Screen capture"));
    ASSERT_TRUE(ClickEntry(*showImage));
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return WindowShown("Screen capture"); }, 10s))
        << "the capture debug view did not open\n"
        << ProgramOutput();
    Pause(2s);
    SaveScreenshot(std::string("capture-debug-view-") + GetParam().name + ".png");
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, CaptureDebugViewWalk,
                         ::testing::Values(Walk{"EnglishCaptureDebugView", 0, 0}, Walk{"GermanCaptureDebugView", 2, 0}),
                         [](const ::testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });

// ---- the first start ----

// The onboarding of a first start (terms not yet accepted): the start page, the search, the terms,
// the push-link page, its time-out, the new search and a second push-link wait; the pairing and the
// choice of an area.
class OnboardingWalk : public ScreenWalkProgramTest {
protected:
    // A bridge with two areas, so that the user chooses one.
    OnboardingWalk() {
        options.simulatorArguments = {"--fixture", corvane::test::bridge_sim_fixture("two-free-areas.json")};
    }

    void EditConfiguration(rapidjson::Document& config) override {
        ScreenWalkProgramTest::EditConfiguration(config);
        config["App"]["Agreement"].SetBool(false);
    }

    // The search page's status line says the catalogue's text (in the walk's language).
    bool WaitForSearchStatus(const char* source, std::chrono::milliseconds timeout) {
        const QString wanted =
            CatalogueText(QStringLiteral("ONBOARD_ChooseBridge"), QString::fromLatin1(source), LanguageCode());
        std::string shown;
        const auto tree = LookUntil(
            [&](const ItemTree& t) {
                const TreeItem* status = FindShown(t, Named("searchStatus"));
                shown = status != nullptr ? status->text : std::string();
                return !wanted.isEmpty() && QString::fromStdString(shown) == wanted;
            },
            timeout);
        EXPECT_TRUE(tree) << "the search page says \"" << shown << "\", not \"" << wanted.toStdString() << "\"\n"
                          << ProgramOutput();
        return tree.has_value();
    }
};

// Part 1: nobody presses the bridge's button, and the search page says so after 30 seconds.
// Part 2: the button is pressed, the program pairs and the user chooses an area. (Each part is
// one ctest test with the time of one.)
TEST_P(OnboardingWalk, EveryControlOfTheFirstStartTakesItsClick) {
    const bool pressed = GetParam().part == 2;
    if (!pressed) {
        ASSERT_EQ(SimulatorControl("DELETE", "/control/linkbutton").status, 200);
    }
    ASSERT_TRUE(StartWithTheProbe()) << ProgramOutput();
    ASSERT_TRUE(LookUntil([&](const ItemTree& t) { return FindShown(t, Named("step0")) != nullptr; }, 60s))
        << "no onboarding\n"
        << ProgramOutput();
    Pause(1s);
    std::string config = ConfigText();

    const Locator searching{"ITEM_LoaderIcon", {}, {}, {}, {}, "step1"};
    const Locator connect = Named("connectButton");
    const Locator ticked{"QQuickImage", {}, {}, {}, {}, "termsBox"};
    const Locator help = Type("SCREEN_HelpOnboard");
    ASSERT_TRUE(WalkTo({"OnboardingStart", {}, Named("step0"), std::nullopt, {}, {}, {}, !pressed}, config));
    ASSERT_TRUE(WalkTo({"OnboardingHelp", {Click(Named("helpButton"))}, help, std::nullopt, {}, {}, {}, !pressed},
                       config));
    // A bridge whose button is pressed pairs during the search; it keeps the bridge's areas.
    const std::vector<std::string> areas{"Core/EntertainmentGroup"};
    if (pressed) {
        // The help's own search button.
        ASSERT_TRUE(WalkTo(
            {"OnboardingSearching", {Click(Named("helpSearch"))}, Named("step1"), help, {}, {}, areas, false}, config));
    } else {
        // The help closed, then the start page's search button.
        ASSERT_TRUE(WalkTo({"OnboardingHelpClosed",
                            {Click(Locator{"ONBOARD_RoundButton", {}, {}, {}, {}, "SCREEN_HelpOnboard"})},
                            Named("step0"),
                            help,
                            {},
                            {},
                            {},
                            false},
                           config));
        ASSERT_TRUE(WalkTo({"OnboardingSearching", {Click(Named("searchButton"))}, Named("step1"), std::nullopt, {},
                            {}, areas, false},
                           config));
    }
    ASSERT_TRUE(WaitForSearchStatus("L-1 new Qir Bridge found!", 60s));
    ASSERT_TRUE(WalkTo({"OnboardingBridgeFound", {}, Named("step1"), searching, {}, {}, areas, !pressed}, config));
    ASSERT_TRUE(WalkTo(
        {"OnboardingTermsTicked", {Click(Named("termsBox"))}, ticked, std::nullopt, {}, {}, {}, !pressed}, config));
    if (!pressed) {
        ASSERT_TRUE(
            WalkTo({"OnboardingPushLink", {Click(connect)}, Named("step2"), std::nullopt, {}, {}}, config, 20s));
        // The 30 seconds count from the first pairing request, after the connection to the bridge.
        // Then the page searches again by itself and says what it found, and Connect asks for the
        // button once more.
        ASSERT_TRUE(WaitForSearchStatus("L-1 new Qir Bridge found!", 120s));
        ASSERT_TRUE(WalkTo({"OnboardingSearchedAgain", {}, Named("step1"), searching, {}, {}, {}, false}, config, 40s));
        ASSERT_TRUE(
            WalkTo({"OnboardingPushLinkAgain", {Click(connect)}, Named("step2"), Named("step1"), {}, {}, {}, false},
                   config, 20s));
        return;
    }
    // The button is pressed: Connect pairs, and the program lists the bridge's areas.
    ASSERT_TRUE(
        WalkTo({"OnboardingChooseArea", {Click(connect)}, Named("step3"), Named("step1"), {}, {}, areas}, config, 60s));
    ASSERT_TRUE(WalkTo({"OnboardingDone",
                        {Click(Locator{"ITEM_DailyUI_EntertainmentArea", {}, {}, {}, {}, "step3"})},
                        Type("MENU_MainMenu"),
                        Named("step3"),
                        {"App/Agreement"},
                        {},
                        areas,
                        false},
                       config, 30s));
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, OnboardingWalk,
                         ::testing::Values(Walk{"EnglishOnboardingPushLinkTimeOut", 0, 1},
                                           Walk{"EnglishOnboardingPairing", 0, 2},
                                           Walk{"GermanOnboardingPushLinkTimeOut", 2, 1},
                                           Walk{"GermanOnboardingPairing", 2, 2}),
                         [](const ::testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });

// ---- the About screen and the developer options ----

// The About screen in the user's language: its legal line is the catalogue's, and its "Open Source
// Licences" opens the licences page shipped with the program, through the desktop's opener (here a
// stand-in xdg-open that writes down what it is asked to open). The developer options name the
// capture the session takes: the X11 grab under the rig's X server. From the build, and (as root)
// installed into a prefix with the build folder hidden.
class AboutScreenWalk : public ScreenWalkProgramTest {
protected:
    bool Installed() const { return GetParam().part == 2; }

    void SetUp() override {
        ScreenWalkProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (Installed()) {
            if (::geteuid() != 0)
                GTEST_SKIP() << "hiding the build folder needs a mount namespace (root)";
            const auto install = corvane::test::ChildProcess::run(
                {CORVANE_CMAKE_COMMAND, "--install", CORVANE_BINARY_DIR, "--prefix", scratch / "prefix"});
            ASSERT_EQ(install.exit_code, 0) << install.output;
        }
        const std::string opener = scratch / "opener";
        std::filesystem::create_directories(opener);
        corvane::test::ScratchFolder::write(opener + "/xdg-open",
                                            "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"" + OpenedList() + "\"\n");
        std::filesystem::permissions(opener + "/xdg-open", std::filesystem::perms::owner_all);
        SetEnv("PATH", opener + ":" + std::getenv("PATH"));
    }

    std::string OpenedList() const { return scratch / "opened"; }

    // The program (the build's, or the installed one with the build hidden) with the probe.
    bool Start() {
        if (!Installed())
            return StartWithTheProbe();
        std::filesystem::create_directories(ProbeFolder());
        SetEnv("CORVANE_UI_PROBE", ProbeFolder());
        return StartProgram(
            ProgramRig::Command{ProgramRig::WithTheBuildFolderHidden(), scratch / "prefix/bin/Corvane", {}});
    }
    // Where the licences page must be.
    std::string LicencesPage() const {
        const std::string prefix = Installed() ? scratch / "prefix" : std::string(CORVANE_BINARY_DIR);
        return std::filesystem::weakly_canonical(prefix + "/share/Corvane/LICENSES.html").string();
    }

    static QString PlainText(const std::string& richText) {
        return QTextDocumentFragment::fromHtml(QString::fromStdString(richText)).toPlainText().trimmed();
    }
};

TEST_P(AboutScreenWalk, TheAboutScreenIsInTheUsersLanguageAndOpensTheShippedLicences) {
    ASSERT_TRUE(Start()) << ProgramOutput();
    ASSERT_TRUE(LookUntil([](const ItemTree& t) { return FindShown(t, Type("MENU_MainMenu")) != nullptr; }, 60s))
        << ProgramOutput();
    Pause(1s);
    std::string config = ConfigText();
    const auto entry = [](int section) { return With("ITEM_ButtonSettings", "settingsId", section); };
    ASSERT_TRUE(WalkTo({"SettingsAbout",
                        {Click(Id("settingsButton")), Click(entry(6))},
                        Type("SCREEN_AboutThisApp"),
                        std::nullopt,
                        {},
                        {},
                        {},
                        false},
                       config));
    auto tree = Look();
    ASSERT_TRUE(tree);

    // The legal line, as the catalogue of the language gives it.
    const QString legalSource = QStringLiteral(
        "L-<font face='%1'>©</font> Dravlen. Corvane and Qir are trademarks of Dravlen. All rights "
        "reserved.");
    const QString wanted = CatalogueText(QStringLiteral("SCREEN_AboutThisApp"), legalSource, LanguageCode());
    EXPECT_FALSE(wanted.isEmpty()) << "the legal line is no text of the " << LanguageCode() << " catalogue";
    if (const TreeItem* legal = FindShown(*tree, Named("legalNotice")); legal == nullptr)
        ADD_FAILURE() << "no legal line on the About screen";
    else
        EXPECT_EQ(PlainText(legal->text), PlainText(wanted.toStdString())) << legal->text;

    // The licences link opens the page shipped beside the program, which holds the licences.
    const TreeItem::Link* licences = nullptr;
    for (const TreeItem& item : tree->items) {
        for (const TreeItem::Link& link : item.links) {
            if (item.shown && link.url.find("LICENSES.html") != std::string::npos)
                licences = &link;
        }
    }
    ASSERT_NE(licences, nullptr) << "no licences link on the About screen";
    ASSERT_TRUE(Pointer(*tree, licences->press, true));
    std::string opened;
    WaitUntil(
        [&] {
            opened = corvane::test::ScratchFolder::read(OpenedList());
            return !opened.empty();
        },
        10s);
    EXPECT_FALSE(opened.empty()) << "the click on " << licences->url << " opened nothing\n" << ProgramOutput();
    EXPECT_EQ(QUrl(QString::fromStdString(opened).trimmed()).toLocalFile().toStdString(), LicencesPage()) << opened;
    EXPECT_NE(corvane::test::ScratchFolder::read(LicencesPage()).find("Third-party material"), std::string::npos)
        << LicencesPage();

    // Five clicks on the logo, then the developer options: the capture the X11 session takes.
    PointerAway(*tree);
    ASSERT_TRUE(WalkTo({"DeveloperOptionsEntry",
                        {Click(Named("aboutLogo"), 5)},
                        entry(11),
                        std::nullopt,
                        {"App/DeveloperMode"},
                        {},
                        {},
                        false},
                       config));
    ASSERT_TRUE(WalkTo({"SettingsDeveloperOptions",
                        {Click(entry(11))},
                        Type("SCREEN_DeveloperOptions"),
                        std::nullopt,
                        {},
                        {},
                        {},
                        false},
                       config));
    tree = Look();
    ASSERT_TRUE(tree);
    const TreeItem* method = FindShown(*tree, Locator{"QQuickText", {}, "title", {}, {}, "captureModeList"});
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(PlainText(method->text).toStdString(), "X11");
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, AboutScreenWalk,
                         ::testing::Values(Walk{"EnglishFromTheBuild", 0, 1}, Walk{"GermanFromTheBuild", 2, 1},
                                           Walk{"GermanInstalled", 2, 2}),
                         [](const ::testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });

// The games settings with game-event detection on: the AI adapter drop list, opened with a click,
// offers the automatic choice (in the user's language) and then the graphics driver's adapters
// under the names the driver gives them.
class AdapterListWalk : public ScreenWalkProgramTest {
protected:
    void EditConfiguration(rapidjson::Document& config) override {
        ScreenWalkProgramTest::EditConfiguration(config);
        config["App"]["AI"]["DetectGameEventsEnabled"].SetBool(true);
    }
};

TEST_P(AdapterListWalk, TheAdapterListOffersTheAutomaticChoiceAndTheDriversAdapters) {
    ASSERT_TRUE(StartWithTheProbe()) << ProgramOutput();
    ASSERT_TRUE(LookUntil([](const ItemTree& t) { return FindShown(t, Type("MENU_MainMenu")) != nullptr; }, 60s))
        << ProgramOutput();
    Pause(1s);
    std::string config = ConfigText();
    const Locator dropList = Type("ITEM_AdapterDropList");
    ASSERT_TRUE(WalkTo({"SettingsGames",
                        {Click(Id("settingsButton")), Click(With("ITEM_ButtonSettings", "settingsId", 9))},
                        dropList,
                        std::nullopt,
                        {},
                        {},
                        {},
                        false},
                       config));

    // The shown texts of the open list's rows, top to bottom.
    const auto rowTexts = [&](const ItemTree& tree) {
        std::vector<std::pair<double, std::string>> rows;
        const TreeItem* list = FindShown(tree, dropList);
        for (const TreeItem& item : tree.items) {
            if (list == nullptr || !item.shown || !item.isText || !tree.IsWithin(item, list->key))
                continue;
            const TreeItem* view = tree.Item(item.parent);
            while (view != nullptr && view->key != list->key && view->type != "QQuickListView")
                view = tree.Item(view->parent);
            if (view != nullptr && view->type == "QQuickListView")
                rows.emplace_back(item.rect.y(), item.text);
        }
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> texts;
        for (const auto& row : rows)
            texts.push_back(row.second);
        return texts;
    };
    const std::string automatic =
        CatalogueText(QStringLiteral("Corvane::Settings"), QStringLiteral("L-Auto detect best adapter"), LanguageCode())
            .toStdString();
    ASSERT_FALSE(automatic.empty()) << "the automatic choice is no text of the " << LanguageCode() << " catalogue";
    const std::vector<std::string> wanted{automatic, "CPU only", "CPU and GPU"};

    ASSERT_TRUE(WalkTo({"AdapterListOpen", {Click(dropList)}, dropList, std::nullopt, {}, {}, {}, false}, config));
    auto open = LookUntil([&](const ItemTree& t) { return rowTexts(t) == wanted; });
    if (!open)
        open = Look();
    ASSERT_TRUE(open) << ProgramOutput();
    SavePicture(*open, "AdapterListOpen");
    EXPECT_EQ(rowTexts(*open), wanted) << ProgramOutput();
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, AdapterListWalk, ::testing::Values(Walk{"English", 0, 1}, Walk{"German", 2, 1}),
                         [](const ::testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });

}  // namespace
