// The games settings' AI adapter list.

#include "common/walk/Catalogue.h"
#include "common/walk/ScreenWalkFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace corvane::test::walk {
namespace {

using namespace std::chrono_literals;

// The games settings with game-event detection on: the AI adapter drop list, opened with a click,
// offers the automatic choice (in the user's language) and then the graphics driver's adapters
// under the names the driver gives them.
class AdapterListWalk : public ScreenWalkFixture {
protected:
    void EditConfiguration(rapidjson::Document& config) override {
        ScreenWalkFixture::EditConfiguration(config);
        config["App"]["AI"]["DetectGameEventsEnabled"].SetBool(true);
    }
};

TEST_P(AdapterListWalk, TheAdapterListOffersTheAutomaticChoiceAndTheDriversAdapters) {
    ASSERT_TRUE(StartWithTheProbe()) << ProgramOutput();
    ASSERT_TRUE(LookUntil([](const ItemTree& t) { return FindShown(t, Type("MENU_MainMenu")) != nullptr; }, 60s))
        << ProgramOutput();
    Pause(1s);
    std::string config = ConfigText();
    const Locator dropList = Type("ITEM_AdapterDropList");
    ASSERT_TRUE(WalkTo({"SettingsGames",
                        {Click(Id("settingsButton")), Click(With("ITEM_ButtonSettings", "settingsId", 9))},
                        dropList,
                        std::nullopt,
                        {},
                        {},
                        {},
                        false},
                       config));

    // The shown texts of the open list's rows, top to bottom.
    const auto rowTexts = [&](const ItemTree& tree) {
        std::vector<std::pair<double, std::string>> rows;
        const TreeItem* list = FindShown(tree, dropList);
        for (const TreeItem& item : tree.items) {
            if (list == nullptr || !item.shown || !item.isText || !tree.IsWithin(item, list->key))
                continue;
            const TreeItem* view = tree.Item(item.parent);
            while (view != nullptr && view->key != list->key && view->type != "QQuickListView")
                view = tree.Item(view->parent);
            if (view != nullptr && view->type == "QQuickListView")
                rows.emplace_back(item.rect.y(), item.text);
        }
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> texts;
        for (const auto& row : rows)
            texts.push_back(row.second);
        return texts;
    };
    const std::string automatic =
        CatalogueText(QStringLiteral("Corvane::Settings"), QStringLiteral("L-Auto detect best adapter"), LanguageCode())
            .toStdString();
    ASSERT_FALSE(automatic.empty()) << "the automatic choice is no text of the " << LanguageCode() << " catalogue";
    const std::vector<std::string> wanted{automatic, "CPU only", "CPU and GPU"};

    ASSERT_TRUE(WalkTo({"AdapterListOpen", {Click(dropList)}, dropList, std::nullopt, {}, {}, {}, false}, config));
    auto open = LookUntil([&](const ItemTree& t) { return rowTexts(t) == wanted; });
    if (!open)
        open = Look();
    ASSERT_TRUE(open) << ProgramOutput();
    SavePicture(*open, "AdapterListOpen");
    EXPECT_EQ(rowTexts(*open), wanted) << ProgramOutput();
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, AdapterListWalk, ::testing::Values(Walk{"English", 0, 1}, Walk{"German", 2, 1}),
                         WalkName);

}  // namespace
}  // namespace corvane::test::walk
