#include "common/walk/Locator.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace corvane::test::walk {

bool Locator::Matches(const ItemTree& tree, const TreeItem& item) const {
    if (!type.empty() && item.type != type)
        return false;
    if (!objectName.empty() && item.objectName != objectName)
        return false;
    if (!id.empty() && item.id != id)
        return false;
    if (!property.empty() && item.properties.value(QString::fromStdString(property)) != value)
        return false;
    if (!inside.empty()) {
        const TreeItem* at = tree.Item(item.parent);
        while (at != nullptr && at->objectName != inside && at->type != inside)
            at = tree.Item(at->parent);
        if (at == nullptr)
            return false;
    }
    return true;
}

std::string Locator::Name() const {
    std::string name = inside.empty() ? type : inside + " > " + type;
    if (!objectName.empty())
        name += "(" + objectName + ")";
    if (!id.empty())
        name += "#" + id;
    if (!property.empty())
        name +=
            "[" + property + "=" + QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString() + "]";
    return name;
}

Locator Type(const std::string& type) {
    return Locator{type, {}, {}, {}, {}, {}};
}
Locator Named(const std::string& objectName) {
    return Locator{{}, objectName, {}, {}, {}, {}};
}
Locator Id(const std::string& id) {
    return Locator{{}, {}, id, {}, {}, {}};
}
Locator With(const std::string& type, const std::string& property, const QJsonValue& value) {
    return Locator{type, {}, {}, property, value, {}};
}

const TreeItem* FindShown(const ItemTree& tree, const Locator& locator) {
    for (const TreeItem& item : tree.items) {
        if (item.shown && locator.Matches(tree, item))
            return &item;
    }
    return nullptr;
}

const TreeItem* ControlOf(const ItemTree& tree, const TreeItem& item) {
    if (item.control)
        return &item;
    for (const TreeItem& other : tree.items) {
        if (other.control && other.shown && other.enabled && tree.IsWithin(other, item.key))
            return &other;
    }
    return nullptr;
}

}  // namespace corvane::test::walk
