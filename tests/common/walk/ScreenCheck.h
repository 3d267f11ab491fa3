#pragma once

#include "common/walk/WalkedScreen.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace corvane::test::walk {

// The checks of the states of one screen of a walk (each state it shows, its scrolling lists turned
// a notch at a time): every shown and enabled control must (a) be the item a press at its centre
// reaches, (b) lie inside the window and inside its clipping parent, and every text must (c)
// differ from what is painted behind it by at least 3:1 and not be cut short, (e) have no
// picture or other text painted over it, and (f) be wrapped only between words. A failure is
// reported once per item and check.
class ScreenCheck {
public:
    // `walkedLists`: the scrolling lists already turned from top to end on an earlier screen (what
    // they hold was checked there).
    ScreenCheck(const WalkedScreen& screen, std::string walkName, const std::set<std::string>& walkedLists);

    // Checks one state of the screen.
    void Check(const ItemTree& tree);
    // (b) for what lay outside the view of its list in every state checked.
    void ReportNeverInView() const;

private:
    void Report(const std::string& key, const std::string& check, const std::string& text);
    void CheckUncovered(const ItemTree& tree, const TreeItem& item);
    void CheckHit(const ItemTree& tree, const TreeItem& item);
    void CheckText(const ItemTree& tree, const TreeItem& item);
    void CheckWordsWhole(const ItemTree& tree, const TreeItem& item);

    const WalkedScreen& screen;
    const std::string walkName;
    const std::set<std::string>& walkedLists;
    std::vector<Exemption> exemptions;
    std::set<std::string> seenInView;
    std::map<std::string, std::string> outOfView;
    std::set<std::string> reported;
};

}  // namespace corvane::test::walk
