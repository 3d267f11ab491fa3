#include "common/walk/WalkedScreen.h"

namespace corvane::test::walk {

Step Click(const Locator& target, int times) {
    return Step{Step::Kind::Click, target, times};
}
Step Hover(const Locator& target) {
    return Step{Step::Kind::Hover, target, 1};
}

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

}  // namespace corvane::test::walk
