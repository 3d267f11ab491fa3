#include "common/walk/ScreenWalkFixture.h"

#include "common/qt/EventLoop.h"
#include "common/walk/ConfigurationDiff.h"
#include "common/walk/ScreenCheck.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace corvane::test::walk {

using namespace std::chrono_literals;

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
    std::filesystem::create_directories(ProbeFolder());
    SetEnv("CORVANE_UI_PROBE", ProbeFolder());
    return StartProgram(command);
}

std::optional<ItemTree> ScreenWalkFixture::Look() {
    const std::string sequence = std::to_string(++lookCount);
    ScratchFolder::write(ProbeFolder() + "/request.part", sequence);
    std::filesystem::rename(ProbeFolder() + "/request.part", ProbeFolder() + "/request");
    const bool answered = WaitUntil([&] { return ScratchFolder::read(ProbeFolder() + "/done") == sequence; }, 20s);
    if (!answered)
        return std::nullopt;
    return ParseTree(ProbeFolder());
}

std::optional<ItemTree> ScreenWalkFixture::LookUntil(const std::function<bool(const ItemTree&)>& holds,
                                                     std::chrono::milliseconds timeout) {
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

void ScreenWalkFixture::Pause(std::chrono::milliseconds time) {
    TestQt::RunEventsUntil([] { return false; }, time);
}

bool ScreenWalkFixture::Pointer(const ItemTree& tree, const QPointF& scene, bool click, int button, int times) {
    const int x = tree.geometry.x() + static_cast<int>(std::lround(scene.x()));
    const int y = tree.geometry.y() + static_cast<int>(std::lround(scene.y()));
    // Without --sync, which waits for ever when the pointer is already there.
    if (display.run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}) != 0)
        return false;
    Pause(60ms);
    if (!click)
        return true;
    return display.run(
               {"xdotool", "click", "--repeat", std::to_string(times), "--delay", "80", std::to_string(button)}) == 0;
}

bool ScreenWalkFixture::Drag(const ItemTree& tree, const QPointF& from, const QPointF& to) {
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

void ScreenWalkFixture::PointerAway(const ItemTree& tree) {
    Pointer(tree, QPointF(tree.geometry.width() + 40, tree.geometry.height() + 40), false);
}

std::optional<std::pair<ItemTree, std::string>> ScreenWalkFixture::ControlInView(const Locator& wanted, bool itself,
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
            check.Check(tree);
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
    check.ReportNeverInView();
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
        Pause(300ms);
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

}  // namespace corvane::test::walk
