// The main menu while the bridge is away: the error card at the bottom, the sync button and the
// notice its hover shows (why sync cannot start) lie apart, each shown whole; the screen's controls
// and texts are checked as on every walk. In English and German.

#include "common/walk/Catalogue.h"
#include "common/walk/ScreenWalkFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace corvane::test::walk {
namespace {

using namespace std::chrono_literals;

class BridgeOutageWalk : public ScreenWalkFixture {
protected:
    // The card of a notice: its filled rectangle of that colour.
    static const TreeItem* CardOf(const ItemTree& tree, const Locator& notice, const QColor& fill) {
        const TreeItem* owner = FindShown(tree, notice);
        if (owner == nullptr)
            return nullptr;
        for (const TreeItem& item : tree.items) {
            if (item.shown && item.fill == fill && tree.IsWithin(item, owner->key))
                return &item;
        }
        return nullptr;
    }
    // Whether a text of the window says it.
    static bool Says(const ItemTree& tree, const QString& text) {
        for (const TreeItem& item : tree.items) {
            if (item.shown && item.opacity > 0.9 && QString::fromStdString(item.text) == text)
                return true;
        }
        return false;
    }
};

TEST_P(BridgeOutageWalk, TheErrorCardTheSyncButtonAndItsNoticeLieApart) {
    ASSERT_TRUE(StartWithTheProbe()) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();
    ASSERT_TRUE(ShowsTheMainMenu()) << ProgramOutput();

    // The bridge stops answering: the menu says so in its error card.
    ASSERT_EQ(SimulatorControl("POST", "/control/faults", R"({"path":"/*","action":"reset"})").status, 200);
    ASSERT_EQ(SimulatorControl("POST", "/control/eventstream/reset").status, 200);
    const QString lost =
        ShownText(QStringLiteral("Corvane::TarvoApp"), QStringLiteral("L-Bridge disconnected."), LanguageCode());
    const auto outage = LookUntil([&](const ItemTree& t) { return Says(t, lost); }, 60s);
    ASSERT_TRUE(outage) << "no error card says \"" << lost.toStdString() << "\"\n" << ProgramOutput();
    SavePicture(*outage, "ErrorCard");

    std::string config = ConfigText();
    // The sync button's own notice (the Scenes button has one of the same kind).
    const Locator onActionNotice{"ITEM_Notification_OnAction", {}, {}, {}, {}, "ITEM_ButtonSync"};
    const Locator notice{"ITEM_NoticePanel", {}, {}, "state", QJsonValue(QStringLiteral("In")), "ITEM_ButtonSync"};
    ASSERT_TRUE(WalkTo({"OutageSyncNotice", {Hover(Type("ITEM_ButtonSync"))}, notice, std::nullopt, {}, {}}, config));
    const QString why =
        ShownText(QStringLiteral("ITEM_ButtonSync"), QStringLiteral("L-Disconnected from bridge"), LanguageCode());
    // Judged once the notice has slid into its place.
    auto tree = LookUntil([&](const ItemTree& t) { return Says(t, why) && Says(t, lost); });
    ASSERT_TRUE(tree) << "the notice and the error card do not both show";
    SavePicture(*tree, "OutageSyncNotice");
    const TreeItem* card = CardOf(*tree, Type("ITEM_Notification_Error"), QColor("#303030"));
    const TreeItem* onAction = CardOf(*tree, onActionNotice, QColor("#ffffff"));
    const TreeItem* sync = FindShown(*tree, Type("ITEM_ButtonSync"));
    ASSERT_NE(card, nullptr);
    ASSERT_NE(onAction, nullptr);
    ASSERT_NE(sync, nullptr);
    const std::vector<std::pair<const char*, const TreeItem*>> shown{
        {"the error card", card}, {"the sync button's notice", onAction}, {"the sync button", sync}};
    for (size_t i = 0; i < shown.size(); ++i) {
        for (size_t j = i + 1; j < shown.size(); ++j) {
            EXPECT_FALSE(shown[i].second->rect.intersects(shown[j].second->rect))
                << shown[i].first << " at " << RectText(shown[i].second->rect) << " lies over " << shown[j].first
                << " at " << RectText(shown[j].second->rect);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, BridgeOutageWalk,
                         ::testing::Values(Walk{"EnglishBridgeOutage", 0, 0}, Walk{"GermanBridgeOutage", 2, 0}),
                         WalkName);

}  // namespace
}  // namespace corvane::test::walk
