#pragma once

#include <QChar>
#include <QString>

#include <vector>

class QDBusArgument;

namespace corvane::test::walk {

// One entry of a tray menu as the menu's D-Bus interface describes it.
struct TrayEntry {
    int id = 0;
    QString label;
    bool enabled = true;
    bool visible = true;
    bool separator = false;
};

// The entries of a menu layout (GetLayout's), depth first.
void ReadMenuLayout(const QDBusArgument& layout, std::vector<TrayEntry>& entries);

// A menu text without its mnemonic: "&" in the catalogues, "_" on D-Bus ("__" for a "_").
QString WithoutMnemonic(QString text, QChar marker);

}  // namespace corvane::test::walk
