#pragma once

#include <QColor>
#include <QImage>
#include <QJsonObject>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::test::walk {

// One item of the main window as the program's item-tree probe (CORVANE_UI_PROBE) describes it.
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
    // A text wrapped onto several lines: the text of each shown line (one that ends a paragraph
    // with its line break).
    std::vector<QString> lines;
};

// The main window as the probe described it.
struct ItemTree {
    QRect geometry;
    QImage picture;
    std::vector<TreeItem> items;
    std::map<std::string, size_t> byKey;

    const TreeItem* Item(const std::string& key) const;
    bool IsWithin(const TreeItem& item, const std::string& ancestorKey) const;
    // Whether a text the window shows (visible, not transparent) holds `needle`.
    bool ShowsText(const std::string& needle) const;
    // A short name of an item for messages: its type, id or object name, and the nearest named
    // ancestors.
    std::string Describe(const std::string& key) const;
    // What the checks judge, one line per shown control and text: its place, the place of its
    // laid-out text, its opacity, clipping and colour. Two looks with the same layout show a window
    // that stands still.
    std::string Layout() const;
};

// The first item whose line differs between two layouts, with both lines (for messages).
std::string FirstMove(const ItemTree& before, const ItemTree& after);

// The application window of the probe's answer in `folder` (tree.json and the window's picture).
std::optional<ItemTree> ParseTree(const std::string& folder);

// Whether `inner` lies inside `outer`, give or take a pixel.
bool Inside(const QRectF& inner, const QRectF& outer);
// "(x,y wxh)", for messages.
std::string RectText(const QRectF& rect);

}  // namespace corvane::test::walk
