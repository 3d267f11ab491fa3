#pragma once

#include "common/program/ProgramRigTest.h"
#include "common/walk/ItemTree.h"
#include "common/walk/ProbeClient.h"
#include "common/walk/Walk.h"
#include "common/walk/WalkedScreen.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace corvane::test::walk {

// The walks: build/bin/Corvane against the bridge simulator on a private Xvfb, reached and clicked
// as a user does, with real pointer events (xdotool, the XTEST extension) anywhere in the whole
// window. The program's item-tree probe (CORVANE_UI_PROBE, a test aid) says after every step what
// the window shows: every item with its rectangle, effective opacity, clipping, texts and, for each
// item that takes clicks, the item a press at its centre reaches, and a picture of the window's own
// rendering. A row of a walk (WalkedScreen) is taken with WalkTo: its steps, what they show and
// hide, config.json against the state before, and the controls and texts of the state reached (see
// ScreenCheck).
class ScreenWalkFixture : public ProgramRigTest, public ::testing::WithParamInterface<Walk> {
protected:
    bool RunsUnderThreadSanitizer() const override { return false; }

    void SetUp() override;
    void EditConfiguration(rapidjson::Document& config) override;

    // Starts the program (as `command` says) with its item-tree probe.
    bool StartWithTheProbe(const Command& command = {});

    // The window as the probe describes it now, and once it shows a state (see ProbeClient).
    std::optional<ItemTree> Look() { return probe.Look(); }
    std::optional<ItemTree> LookUntil(const std::function<bool(const ItemTree&)>& holds,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        return probe.LookUntil(holds, timeout);
    }
    // Whether the main window shows the main menu (the program's start is over by then).
    bool ShowsTheMainMenu();
    void Pause(std::chrono::milliseconds time);

    // The pointer to a point of the window (and a click of `button`, `times` times).
    bool Pointer(const ItemTree& tree, const QPointF& scene, bool click, int button = 1, int times = 1);
    // Presses the left button at `from`, moves in steps to `to`, waits until the window shows that
    // the drag arrived there and releases; false when it did not arrive.
    bool Drag(const ItemTree& tree, const QPointF& from, const QPointF& to,
              const std::function<bool(const ItemTree&)>& arrived);
    // The pointer off the window, so that no control stays hovered (hovered controls grow).
    void PointerAway(const ItemTree& tree);
    // The located item's control, scrolled into view with the wheel over its list when it lies in
    // one; nothing when it cannot be brought fully into view.
    std::optional<std::pair<ItemTree, std::string>> ControlInView(const Locator& wanted, bool itself,
                                                                  std::string& problem);

    // Turns the wheel over every scrolling list of the screen from its top to its end, checking
    // what each position shows; back to the top afterwards.
    void CheckScreen(const WalkedScreen& screen, ItemTree tree);
    // The window once the wheel turned the list back to its top.
    std::optional<ItemTree> ListAtItsTop(const ItemTree& tree, const std::string& listKey);

    // Runs the steps of a row; false (with a failure) when a step's target is not there.
    bool Perform(const WalkedScreen& screen);

    // The catalogue of the walk's language.
    std::string LanguageCode() const;

    std::string ConfigText() const;

    // The picture of the window when CORVANE_SCREENSHOT_DIR names a folder (for looking at it).
    void SavePicture(const ItemTree& tree, const std::string& name) const;

    // Takes the row's steps, waits (up to `timeout`) for what they show and hide, checks
    // config.json against the state before (`config`, then updated) and the controls and texts of
    // the state reached; false (with a failure) when the steps could not be taken or did not show it.
    bool WalkTo(const WalkedScreen& screen, std::string& config,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));

    ProbeClient probe{*this};
    // The scrolling lists already turned from top to end.
    std::set<std::string> walkedLists;
};

}  // namespace corvane::test::walk
