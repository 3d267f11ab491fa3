#include "common/walk/ScreenCheck.h"

#include "common/walk/Legibility.h"

#include <gtest/gtest.h>

#include <sstream>

namespace corvane::test::walk {

ScreenCheck::ScreenCheck(const WalkedScreen& screen, std::string walkName, const std::set<std::string>& walkedLists)
    : screen(screen), walkName(std::move(walkName)), walkedLists(walkedLists), exemptions(CommonExemptions()) {
    exemptions.insert(exemptions.end(), screen.exemptions.begin(), screen.exemptions.end());
}

void ScreenCheck::Report(const std::string& key, const std::string& check, const std::string& text) {
    if (reported.insert(key + check).second) {
        ADD_FAILURE() << screen.name << " (" << walkName << "): " << check << ": " << text;
    }
}

void ScreenCheck::ReportNeverInView() const {
    for (const auto& [key, problem] : outOfView) {
        if (seenInView.count(key) == 0) {
            ADD_FAILURE() << screen.name << ": (b) never fully in view, even scrolled to the end: " << problem;
        }
    }
}

void ScreenCheck::Check(const ItemTree& tree) {
    const QRectF window(0, 0, tree.geometry.width(), tree.geometry.height());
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
                Report(item.key,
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
                Report(
                    panel->key, "(b) the panel of a text is cut by the window",
                    tree.Describe(panel->key) + " at " + RectText(panel->rect) + " behind " + tree.Describe(item.key));
            }
        }
        if (isControl && !Exempt(exemptions, tree, item, 'a'))
            CheckHit(tree, item);
        if (isText && !Exempt(exemptions, tree, item, 'c'))
            CheckText(tree, item);
        if (isText && !Exempt(exemptions, tree, item, 'e'))
            CheckUncovered(tree, item);
        if (isText && !Exempt(exemptions, tree, item, 'f'))
            CheckWordsWhole(tree, item);
    }
}

void ScreenCheck::CheckWordsWhole(const ItemTree& tree, const TreeItem& item) {
    // The walks' languages write words apart: a line that ends in a letter or digit followed by
    // one that begins with one has cut a word in two.
    for (size_t i = 0; i + 1 < item.lines.size(); ++i) {
        const QString& line = item.lines[i];
        const QString& next = item.lines[i + 1];
        if (!line.isEmpty() && !next.isEmpty() && line.back().isLetterOrNumber() && next.front().isLetterOrNumber()) {
            Report(item.key, "(f) a word broken across lines",
                   tree.Describe(item.key) + ": \"" + line.toStdString() + "\" / \"" + next.toStdString() + "\"");
            return;
        }
    }
}

void ScreenCheck::CheckUncovered(const ItemTree& tree, const TreeItem& item) {
    for (const std::string& cover : item.coveredBy) {
        Report(item.key + cover, "(e) something is painted over a text",
               tree.Describe(item.key) + " at " + RectText(item.content) + " under " + tree.Describe(cover));
    }
}

void ScreenCheck::CheckHit(const ItemTree& tree, const TreeItem& item) {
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
                Report(item.key + link.url, "(a) a press on the link reaches another item",
                       tree.Describe(item.key) + " link " + link.url + " -> " + tree.Describe(link.receiver));
            }
        }
        return;
    }
    if (!reaches(item.receiver)) {
        Report(item.key, "(a) a press at the control's centre reaches another item",
               tree.Describe(item.key) + " -> " + (item.receiver.empty() ? "nothing" : tree.Describe(item.receiver)));
    }
}

void ScreenCheck::CheckText(const ItemTree& tree, const TreeItem& item) {
    // Disabled controls may be dim (WCAG leaves inactive parts out).
    if (!item.enabled)
        return;
    if (item.properties.value("truncated").toBool()) {
        Report(item.key, "(c) text cut short", tree.Describe(item.key) + " in " + RectText(item.rect));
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
             << " at opacity " << item.opacity << " over " << background->name().toStdString() << " gives " << contrast
             << ":1";
        Report(item.key, "(c) text not legible", text.str());
    }
}

}  // namespace corvane::test::walk
