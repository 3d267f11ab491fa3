#pragma once

#include "common/walk/ItemTree.h"

#include <QJsonValue>

#include <string>

namespace corvane::test::walk {

// An item of a walk: by QML type, object name, id and one property's value (each when given).
struct Locator {
    std::string type;
    std::string objectName;
    std::string id;
    std::string property;
    QJsonValue value;
    // The object name or type of an item it lies inside.
    std::string inside;

    bool Matches(const ItemTree& tree, const TreeItem& item) const;
    std::string Name() const;
};

Locator Type(const std::string& type);
Locator Named(const std::string& objectName);
Locator Id(const std::string& id);
Locator With(const std::string& type, const std::string& property, const QJsonValue& value);

// The first shown match in paint order.
const TreeItem* FindShown(const ItemTree& tree, const Locator& locator);

// The control that a click on the located item reaches: the item itself when it takes clicks,
// otherwise its first shown control inside it.
const TreeItem* ControlOf(const ItemTree& tree, const TreeItem& item);

}  // namespace corvane::test::walk
