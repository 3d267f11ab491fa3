#pragma once

#include "common/walk/Locator.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane::test::walk {

// A control the checks leave out on a screen, with the reason.
struct Exemption {
    Locator control;
    // The checks it is left out of: some of 'a', 'b', 'c', 'e' and 'f'.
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

Step Click(const Locator& target, int times = 1);
Step Hover(const Locator& target);

// A row of a walk: the steps to a screen or popup, what they bring and take away, what they change
// in config.json, and whether the state reached is checked.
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
const std::vector<Exemption>& CommonExemptions();

// Whether one of the exemptions leaves the item (or the control it lies in) out of the check.
bool Exempt(const std::vector<Exemption>& exemptions, const ItemTree& tree, const TreeItem& item, char check);

}  // namespace corvane::test::walk
