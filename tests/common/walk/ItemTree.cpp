#include "common/walk/ItemTree.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <sstream>

namespace corvane::test::walk {

namespace {

QRectF RectOf(const QJsonValue& value) {
    const QJsonArray array = value.toArray();
    return QRectF(array.at(0).toDouble(), array.at(1).toDouble(), array.at(2).toDouble(), array.at(3).toDouble());
}

TreeItem ItemOf(const QJsonObject& object) {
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
    for (const QJsonValue& line : object.value("lines").toArray())
        item.lines.push_back(line.toString());
    return item;
}

}  // namespace

const TreeItem* ItemTree::Item(const std::string& key) const {
    const auto found = byKey.find(key);
    return found == byKey.end() ? nullptr : &items[found->second];
}

bool ItemTree::IsWithin(const TreeItem& item, const std::string& ancestorKey) const {
    for (const TreeItem* at = &item; at != nullptr; at = Item(at->parent)) {
        if (at->key == ancestorKey)
            return true;
    }
    return false;
}

bool ItemTree::ShowsText(const std::string& needle) const {
    for (const auto& item : items) {
        if (item.shown && item.isText && item.opacity > 0 && item.text.find(needle) != std::string::npos)
            return true;
    }
    return false;
}

std::string ItemTree::Describe(const std::string& key) const {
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

namespace {

// What the checks judge: the shown controls and texts (a shown item below this effective opacity is
// not painted). Decorations may move for as long as they like (a progress bar that runs down).
bool Judged(const TreeItem& item) {
    return item.shown && item.opacity >= 0.05 &&
           ((item.control && item.enabled) || (item.isText && !item.text.empty()));
}

std::string LayoutLine(const TreeItem& item) {
    std::ostringstream line;
    line << item.key << " " << RectText(item.rect) << " " << RectText(item.content) << " " << item.opacity << " "
         << (item.clip ? RectText(*item.clip) : std::string("-")) << " "
         << item.color.name(QColor::HexArgb).toStdString();
    return line.str();
}

}  // namespace

std::string ItemTree::Layout() const {
    std::string layout;
    for (const TreeItem& item : items) {
        if (Judged(item))
            layout += LayoutLine(item) + "\n";
    }
    return layout;
}

std::string FirstMove(const ItemTree& before, const ItemTree& after) {
    for (const TreeItem& item : after.items) {
        if (!Judged(item))
            continue;
        const TreeItem* was = before.Item(item.key);
        const std::string line = LayoutLine(item);
        if (was == nullptr || !Judged(*was))
            return after.Describe(item.key) + " came: " + line;
        if (LayoutLine(*was) != line)
            return after.Describe(item.key) + " moved: " + LayoutLine(*was) + " -> " + line;
    }
    return "an item went";
}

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
            TreeItem item = ItemOf(value.toObject());
            tree.byKey[item.key] = tree.items.size();
            tree.items.push_back(std::move(item));
        }
        if (tree.picture.isNull())
            return std::nullopt;
        return tree;
    }
    return std::nullopt;
}

bool Inside(const QRectF& inner, const QRectF& outer) {
    return outer.adjusted(-1, -1, 1, 1).contains(inner);
}

std::string RectText(const QRectF& rect) {
    std::ostringstream text;
    text << "(" << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height() << ")";
    return text.str();
}

}  // namespace corvane::test::walk
