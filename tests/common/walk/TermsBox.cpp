#include "common/walk/TermsBox.h"

#include "common/walk/Locator.h"

#include <QColor>

#include <cmath>

namespace corvane::test::walk {

std::string TickTheTerms(ProbeClient& probe, const std::function<void(int x, int y)>& click) {
    const Locator box = Named("termsBox");
    const auto page = probe.LookUntil([&](const ItemTree& t) { return FindShown(t, box) != nullptr; });
    if (!page)
        return "no terms box";
    const TreeItem* shown = FindShown(*page, box);
    if (shown->fill == QColor(Qt::white))
        return "the terms box is ticked already";
    click(static_cast<int>(std::lround(shown->rect.center().x())),
          static_cast<int>(std::lround(shown->rect.center().y())));
    const auto ticked = probe.LookUntil(
        [&](const ItemTree& t) {
            const TreeItem* item = FindShown(t, box);
            return item != nullptr && item->fill == QColor(Qt::white);
        },
        std::chrono::seconds(10));
    return ticked ? std::string() : "the terms box did not take the click";
}

}  // namespace corvane::test::walk
