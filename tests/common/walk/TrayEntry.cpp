#include "common/walk/TrayEntry.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QVariantMap>

namespace corvane::test::walk {

void ReadMenuLayout(const QDBusArgument& layout, std::vector<TrayEntry>& entries) {
    layout.beginStructure();
    TrayEntry entry;
    QVariantMap properties;
    layout >> entry.id >> properties;
    entry.label = properties.value(QStringLiteral("label")).toString();
    entry.enabled = properties.value(QStringLiteral("enabled"), true).toBool();
    entry.visible = properties.value(QStringLiteral("visible"), true).toBool();
    entry.separator = properties.value(QStringLiteral("type")).toString() == QStringLiteral("separator");
    if (entry.id != 0)
        entries.push_back(entry);
    layout.beginArray();
    while (!layout.atEnd()) {
        QDBusVariant child;
        layout >> child;
        ReadMenuLayout(child.variant().value<QDBusArgument>(), entries);
    }
    layout.endArray();
    layout.endStructure();
}

QString WithoutMnemonic(QString text, QChar marker) {
    const QString placeholder = QStringLiteral("\x01");
    text.replace(QString(2, marker), placeholder);
    text.remove(marker);
    return text.replace(placeholder, QString(marker));
}

}  // namespace corvane::test::walk
