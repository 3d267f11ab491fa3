#include "common/walk/ScreenWalkFixture.h"

#include "common/qt/EventLoop.h"
#include "common/walk/ConfigurationDiff.h"
#include "common/walk/ScreenCheck.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace corvane::test::walk {

using namespace std::chrono_literals;

namespace {

// Whether the list moved from `position`, or went, or stands at its end.
bool ListMoved(const ItemTree& tree, const std::string& listKey, double position) {
    const TreeItem* list = tree.Item(listKey);
    return list == nullptr || list->properties.value("atYEnd").toBool() ||
           list->properties.value("contentY").toDouble() != position;
}

}  // namespace

void ScreenWalkFixture::SetUp() {
#if defined(__SANITIZE_ADDRESS__)
    // Every step waits for the program to draw and describe its window: at the address
    // sanitizer's pace a part no longer fits the time of one test. The program's memory is
    // checked under the sanitizer by the other program tests.
    GTEST_SKIP() << "the walk's pace under the address sanitizer";
#endif
    ProgramRigTest::SetUp();
}

void ScreenWalkFixture::EditConfiguration(rapidjson::Document& config) {
    config["App"]["Language"].SetInt(GetParam().language);
    config["App"]["ShowSplash"].SetUint(0);
}

bool ScreenWalkFixture::StartWithTheProbe(const Command& command) {
    probe.Attach();
    return StartProgram(command);
}

bool ScreenWalkFixture::ShowsTheMainMenu() {
    return LookUntil([](const ItemTree& t) { return FindShown(t, Type("MENU_MainMenu")) != nullptr; }, 60s).has_value();
}

void ScreenWalkFixture::Pause(std::chrono::milliseconds time) {
    TestQt::RunEventsUntil([] { return false; }, time);
}

bool ScreenWalkFixture::Pointer(const ItemTree& tree, const QPointF& scene, bool click, int button, int times) {
    const int x = tree.geometry.x() + static_cast<int>(std::lround(scene.x()));
    const int y = tree.geometry.y() + static_cast<int>(std::lround(scene.y()));
    // Without --sync, which waits for ever when the pointer is already there.
    if (display.run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}) != 0)
        return false;
    if (!click)
        return true;
    return display.run(
               {"xdotool", "click", "--repeat", std::to_string(times), "--delay", "80", std::to_string(button)}) == 0;
}

bool ScreenWalkFixture::Drag(const ItemTree& tree, const QPointF& from, const QPointF& to,
                             const std::function<bool(const ItemTree&)>& arrived) {
    if (!Pointer(tree, from, false) || display.run({"xdotool", "mousedown", "1"}) != 0)
        return false;
    constexpr int kSteps = 12;
    for (int step = 1; step <= kSteps; ++step) {
        if (!Pointer(tree, from + (to - from) * step / kSteps, false))
            return false;
    }
    const bool there = LookUntil(arrived).has_value();
    return display.run({"xdotool", "mouseup", "1"}) == 0 && there;
}

void ScreenWalkFixture::PointerAway(const ItemTree& tree) {
    Pointer(tree, QPointF(tree.geometry.width() + 40, tree.geometry.height() + 40), false);
}

std::optional<std::pair<ItemTree, std::string>> ScreenWalkFixture::ControlInView(const Locator& wanted, bool itself,
                                                                                 std::string& problem) {
    for (int turn = 0; turn < 40; ++turn) {
        // A press on a list still moving stops the list instead of reaching the control: the look
        // waits until the window stands still.
        const auto tree = LookUntil([&](const ItemTree& t) { return FindShown(t, wanted) != nullptr; });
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
        if (list == nullptr || !control->clip || Inside(control->rect, *control->clip))
            return std::make_pair(*tree, control->key);
        const std::string listKey = list->key;
        const double position = list->properties.value("contentY").toDouble();
        const bool below = control->rect.bottom() > control->clip->bottom();
        if (turn > 0 && list->properties.value(below ? "atYEnd" : "atYBeginning").toBool()) {
            problem = wanted.Name() + " cannot be scrolled into view: " + tree->Describe(control->key) + " at " +
                      RectText(control->rect) + ", its list ends at " + RectText(*control->clip);
            return std::nullopt;
        }
        Pointer(*tree, list->rect.center(), true, below ? 5 : 4, 2);
        LookUntil([&](const ItemTree& t) { return ListMoved(t, listKey, position); }, 10s);
    }
    problem = wanted.Name() + " never came into view";
    return std::nullopt;
}

void ScreenWalkFixture::CheckScreen(const WalkedScreen& screen, ItemTree tree) {
    ScreenCheck check(screen, GetParam().name, walkedLists);
    check.Check(tree);

    std::vector<std::string> lists;
    for (const TreeItem& item : tree.items) {
        if (item.shown && item.properties.contains("contentY") && walkedLists.count(item.key) == 0 &&
            item.properties.value("contentHeight").toDouble() > item.rect.height() + 1) {
            lists.push_back(item.key);
        }
    }
    for (const std::string& listKey : lists) {
        // From its top: a step may have turned it to reach a control further down.
        if (const TreeItem* list = tree.Item(listKey);
            list != nullptr && !list->properties.value("atYBeginning").toBool()) {
            auto top = ListAtItsTop(tree, listKey);
            ASSERT_TRUE(top) << screen.name << ": the list did not turn back to its top";
            tree = *top;
            check.Check(tree);
        }
        int standing = 0;
        // One notch a turn: notches that a busy program takes in one go add up to a flick, which
        // carried a row past the view between two looks.
        for (int turn = 0; turn < 120 && standing < 3; ++turn) {
            const TreeItem* list = tree.Item(listKey);
            if (list == nullptr || list->properties.value("atYEnd").toBool())
                break;
            const double before = list->properties.value("contentY").toDouble();
            Pointer(tree, list->rect.center(), true, 5, 1);
            // A busy machine may take a while to move the list: wait for the move, judged only once
            // the list stands still (a look in the middle of its move, and the next turn's wheel on
            // top of the rest of it, could carry a row past the view unseen).
            auto next = LookUntil([&](const ItemTree& t) { return ListMoved(t, listKey, before); }, 10s);
            if (!next)
                next = LookUntil([](const ItemTree&) { return true; });
            ASSERT_TRUE(next) << ProgramOutput();
            tree = *next;
            SavePicture(tree, std::string(screen.name) + "-scrolled-" + std::to_string(turn));
            check.Check(tree);
            const TreeItem* moved = tree.Item(listKey);
            if (moved == nullptr)
                break;
            standing = moved->properties.value("contentY").toDouble() == before ? standing + 1 : 0;
        }
        walkedLists.insert(listKey);
        auto back = ListAtItsTop(tree, listKey);
        ASSERT_TRUE(back) << screen.name << ": the list did not turn back to its top";
        tree = *back;
    }
    check.ReportNeverInView();
}

std::optional<ItemTree> ScreenWalkFixture::ListAtItsTop(const ItemTree& tree, const std::string& listKey) {
    const TreeItem* list = tree.Item(listKey);
    if (list == nullptr)
        return tree;
    Pointer(tree, list->rect.center(), true, 4, 40);
    return LookUntil([&](const ItemTree& t) {
        const TreeItem* l = t.Item(listKey);
        return l == nullptr || l->properties.value("atYBeginning").toBool();
    });
}

bool ScreenWalkFixture::Perform(const WalkedScreen& screen) {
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
        if (click)
            PointerAway(tree);
    }
    return true;
}

std::string ScreenWalkFixture::LanguageCode() const {
    return GetParam().language == 2 ? "de" : "en";
}

std::string ScreenWalkFixture::ConfigText() const {
    return ScratchFolder::read(DataFile("config.json"));
}

void ScreenWalkFixture::SavePicture(const ItemTree& tree, const std::string& name) const {
    const char* pictures = std::getenv("CORVANE_SCREENSHOT_DIR");
    if (pictures != nullptr && pictures[0] != '\0') {
        tree.picture.save(
            QString::fromStdString(std::string(pictures) + "/walk-" + GetParam().name + "-" + name + ".png"));
    }
}

bool ScreenWalkFixture::WalkTo(const WalkedScreen& screen, std::string& config, std::chrono::milliseconds timeout) {
    if (!Perform(screen))
        return false;
    auto tree = LookUntil(
        [&](const ItemTree& t) {
            return FindShown(t, screen.shows) != nullptr && (!screen.hides || FindShown(t, *screen.hides) == nullptr);
        },
        timeout);
    if (!tree) {
        ADD_FAILURE() << screen.name << ": (d) the steps did not show " << screen.shows.Name()
                      << (screen.hides ? " and hide " + screen.hides->Name() : std::string());
        if (const auto shown = Look())
            SavePicture(*shown, std::string(screen.name) + "-not-reached");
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
        screen.settingsChanged.empty() ? 1s : 10s);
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

}  // namespace corvane::test::walk
