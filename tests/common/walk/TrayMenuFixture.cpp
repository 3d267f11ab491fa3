#include "common/walk/TrayMenuFixture.h"

#include "common/qt/EventLoop.h"
#include "common/walk/Catalogue.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>

namespace corvane::test::walk {

using namespace std::chrono_literals;

void TrayMenuFixture::CloseTheWindowWithItsButton() {
    const WalkedScreen closeWindow{"WindowClosed",
                                   {Click(Locator{{}, {}, "entry", {}, {}, "WINDOW_Header"})},
                                   Type("MENU_MainMenu"),
                                   std::nullopt,
                                   {},
                                   {},
                                   {},
                                   false};
    ASSERT_TRUE(Perform(closeWindow));
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return MainWindow().empty(); }, 10s)) << "the window did not close";
}

std::vector<TrayEntry> TrayMenuFixture::Menu() {
    QDBusMessage opening =
        QDBusMessage::createMethodCall(menuService, menuPath, kMenuInterface, QStringLiteral("AboutToShow"));
    opening << 0;
    host.bus.call(opening, QDBus::Block, 5000);
    QDBusMessage layout =
        QDBusMessage::createMethodCall(menuService, menuPath, kMenuInterface, QStringLiteral("GetLayout"));
    layout << 0 << -1 << QStringList();
    const QDBusMessage reply = host.bus.call(layout, QDBus::Block, 5000);
    std::vector<TrayEntry> entries;
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 2)
        ReadMenuLayout(reply.arguments()[1].value<QDBusArgument>(), entries);
    return entries;
}

std::optional<TrayEntry> TrayMenuFixture::Entry(const std::vector<TrayEntry>& menu, const char* source) const {
    const QString wanted = WithoutMnemonic(
        CatalogueText(QStringLiteral("Corvane::TarvoApp"), QString::fromLatin1(source), LanguageCode()), '&');
    for (const TrayEntry& entry : menu) {
        if (entry.visible && !entry.separator && WithoutMnemonic(entry.label, '_') == wanted)
            return entry;
    }
    return std::nullopt;
}

std::optional<TrayEntry> TrayMenuFixture::WaitForEntry(const char* source, bool enabled) {
    std::optional<TrayEntry> found;
    TestQt::RunEventsUntil(
        [&] {
            found = Entry(Menu(), source);
            return found && found->enabled == enabled;
        },
        30s);
    return found && found->enabled == enabled ? found : std::nullopt;
}

void TrayMenuFixture::StartWithTheTrayMenu(RemoteClient& client, size_t& next) {
    ASSERT_TRUE(host.Start(sessionBus->Address()));
    ASSERT_TRUE(StartWithTheProbe()) << ProgramOutput();
    ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return !host.items.empty(); }, 30s))
        << "no tray icon registered with the host\n"
        << ProgramOutput();
    menuService = host.items.front();
    QDBusMessage menuProperty =
        QDBusMessage::createMethodCall(menuService, QStringLiteral("/StatusNotifierItem"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    menuProperty << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
    // A program still busy with its start on a loaded machine may let one call go unanswered.
    QDBusMessage reply;
    TestQt::RunEventsUntil(
        [&] {
            reply = host.bus.call(menuProperty, QDBus::Block, 5000);
            return reply.type() == QDBusMessage::ReplyMessage;
        },
        30s);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    menuPath = reply.arguments()[0].value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
}

bool TrayMenuFixture::ClickEntry(const TrayEntry& entry) {
    QDBusMessage event = QDBusMessage::createMethodCall(menuService, menuPath, kMenuInterface, QStringLiteral("Event"));
    event << entry.id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
    return host.bus.call(event, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

}  // namespace corvane::test::walk
