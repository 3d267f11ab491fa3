#pragma once

#include "common/program/RemoteClient.h"
#include "common/walk/ScreenWalkFixture.h"
#include "common/walk/TrayEntry.h"
#include "common/walk/TrayHost.h"

#include <QString>

#include <optional>
#include <vector>

namespace corvane::test::walk {

// The tray menu as the desktop's tray host shows it (over the StatusNotifierItem and menu
// interfaces on the session bus), read and clicked as the host does it.
class TrayMenuFixture : public ScreenWalkFixture {
protected:
    // The window closed with its own button: the program stays in the tray.
    void CloseTheWindowWithItsButton();

    // The menu as a host reads it when it opens it.
    std::vector<TrayEntry> Menu();
    // The shown entry whose text is the catalogue's text of the source text.
    std::optional<TrayEntry> Entry(const std::vector<TrayEntry>& menu, const char* source) const;
    // Waits until the menu holds the entry in the given state.
    std::optional<TrayEntry> WaitForEntry(const char* source, bool enabled);
    // Registers the tray host, starts the program and finds the menu of its tray icon.
    void StartWithTheTrayMenu(RemoteClient& client, size_t& next);
    bool ClickEntry(const TrayEntry& entry);

    inline static const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
    TrayHost host;
    QString menuService;
    QString menuPath;
};

}  // namespace corvane::test::walk
