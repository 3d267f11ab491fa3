#include "Source/Config/Configuration.h"
#include "Source/Config/DefaultConfiguration.h"
#include "Source/UI/App/KeyboardShortcuts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Corvane {
namespace {

// Key codes as the keyboard hook reports them (virtual key + 1).
constexpr uint32_t kShift = 57;
constexpr uint32_t kControl = 60;
constexpr uint32_t kK = 41;
constexpr uint32_t kL = 38;
constexpr uint32_t kA = 1;

class KeyboardShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override {
        configuration = Config::CreateDefaultConfiguration();
        Make();
    }

    void Make() {
        KeyboardShortcuts::Callbacks callbacks;
        callbacks.textsChanged = [this] { ++textsChanged; };
        callbacks.recordingChanged = [this] { recordingChanges.push_back(shortcuts->GetRecording()); };
        callbacks.blockChanged = [this](bool blocked) { blockChanges.push_back(blocked); };
        callbacks.configured = [this](const std::string& name, const std::string& text) {
            configured.emplace_back(name, text);
        };
        callbacks.triggered = [this](KeyboardShortcuts::Action action) { triggered.push_back(action); };
        shortcuts = std::make_unique<KeyboardShortcuts>(configuration, callbacks);
        shortcuts->Install();
    }

    void Press(std::initializer_list<uint32_t> keys) {
        for (uint32_t key : keys) shortcuts->OnKeyDown(-1, key);
    }
    void Release(std::initializer_list<uint32_t> keys) {
        for (uint32_t key : keys) shortcuts->OnKeyUp(-1, key);
    }
    // Records the combination on the shortcut at the index, as the keyboard-shortcuts screen does.
    void Record(int index, std::initializer_list<uint32_t> keys) {
        shortcuts->SetRecording(index);
        Press(keys);
        Release(keys);
    }
    std::vector<unsigned> StoredKeys(int index) {
        const auto& keys = configuration->GetAppConfig().GetShortcuts()[static_cast<size_t>(index)].GetKeys();
        return {keys[0].Get(), keys[1].Get(), keys[2].Get()};
    }

    std::shared_ptr<Config::Configuration> configuration;
    std::unique_ptr<KeyboardShortcuts> shortcuts;
    int textsChanged = 0;
    std::vector<int> recordingChanges;
    std::vector<bool> blockChanges;
    std::vector<std::pair<std::string, std::string>> configured;
    std::vector<KeyboardShortcuts::Action> triggered;
};

TEST_F(KeyboardShortcutsTest, RecordingStoresTheCombinationAndShowsItsText) {
    Core::Config::ConfigurationChanged = false;
    Record(4, {kControl, kShift, kK});

    EXPECT_EQ(shortcuts->GetTexts()[4], "CONTROL+SHIFT+K");
    EXPECT_EQ(StoredKeys(4), (std::vector<unsigned>{kControl, kShift, kK}));
    EXPECT_EQ(shortcuts->GetRecording(), -1);
    EXPECT_TRUE(shortcuts->GetBlocked());
    EXPECT_EQ(blockChanges, std::vector<bool>{true});
    EXPECT_EQ(configured, (std::vector<std::pair<std::string, std::string>>{
                              {"Increase brightness", "CONTROL+SHIFT+K"}}));
    EXPECT_TRUE(Core::Config::ConfigurationChanged);

    // The stored keys come back with the next start.
    Make();
    EXPECT_EQ(shortcuts->GetTexts()[4], "CONTROL+SHIFT+K");
    Press({kControl, kShift, kK});
    EXPECT_EQ(triggered, std::vector<KeyboardShortcuts::Action>{KeyboardShortcuts::BrightnessUp});
}

TEST_F(KeyboardShortcutsTest, TheTextFollowsTheKeysWhileTheyArePressed) {
    shortcuts->SetRecording(0);
    Press({kControl});
    EXPECT_EQ(shortcuts->GetTexts()[0], "CONTROL");
    Press({kL});
    EXPECT_EQ(shortcuts->GetTexts()[0], "CONTROL+L");
    EXPECT_EQ(shortcuts->GetRecording(), 0);
}

TEST_F(KeyboardShortcutsTest, RecordingKeysOfAnotherShortcutMovesThem) {
    Record(1, {kControl, kK});
    Record(5, {kControl, kK});

    EXPECT_EQ(shortcuts->GetTexts()[5], "CONTROL+K");
    EXPECT_EQ(shortcuts->GetTexts()[1], "");
    EXPECT_EQ(StoredKeys(1), (std::vector<unsigned>{0, 0, 0}));
    Press({kControl, kK});
    EXPECT_EQ(triggered, std::vector<KeyboardShortcuts::Action>{KeyboardShortcuts::BrightnessDown});
}

TEST_F(KeyboardShortcutsTest, StartingAnotherRecordingAssignsTheKeysSoFarFirst) {
    shortcuts->SetRecording(5);
    Press({kControl, kL});
    shortcuts->SetRecording(2);

    EXPECT_EQ(shortcuts->GetTexts()[5], "CONTROL+L");
    EXPECT_EQ(shortcuts->GetRecording(), 2);
    EXPECT_EQ(recordingChanges, (std::vector<int>{5, -1, 2}));
    EXPECT_TRUE(shortcuts->GetBlocked());
    EXPECT_TRUE(shortcuts->GetSequence(2).IsRecording());
}

TEST_F(KeyboardShortcutsTest, CancellingAssignsTheKeysPressedSoFar) {
    shortcuts->SetRecording(3);
    Press({kShift, kA});
    shortcuts->SetRecording(-1);

    EXPECT_EQ(shortcuts->GetTexts()[3], "SHIFT+A");
    EXPECT_EQ(StoredKeys(3), (std::vector<unsigned>{kShift, kA, 0}));
    // The done handler cancels too: the change is reported twice.
    EXPECT_EQ(recordingChanges, (std::vector<int>{3, -1, -1}));
}

TEST_F(KeyboardShortcutsTest, CancellingBeforeAnyKeyLeavesTheShortcutEmpty) {
    Record(7, {kControl, kK});
    shortcuts->OnBlockEnded();
    shortcuts->SetRecording(7);
    shortcuts->SetRecording(-1);

    EXPECT_EQ(shortcuts->GetTexts()[7], "");
    EXPECT_EQ(StoredKeys(7), (std::vector<unsigned>{0, 0, 0}));
    Press({kControl, kK});
    EXPECT_TRUE(triggered.empty());
}

TEST_F(KeyboardShortcutsTest, SettingTheSameRecordingIndexKeepsTheKeys) {
    Record(0, {kControl, kK});
    shortcuts->OnBlockEnded();
    recordingChanges.clear();
    shortcuts->SetRecording(-1);  // already not recording

    EXPECT_TRUE(recordingChanges.empty());
    EXPECT_EQ(shortcuts->GetTexts()[0], "CONTROL+K");
}

TEST_F(KeyboardShortcutsTest, NothingTriggersWhileAShortcutIsBeingRecorded) {
    Record(0, {kControl, kK});
    shortcuts->SetRecording(6);
    Press({kControl, kK});

    EXPECT_TRUE(triggered.empty());
}

TEST_F(KeyboardShortcutsTest, AnEmptiedTextRemovesTheKeys) {
    Record(8, {kControl, kK});
    QStringList texts = shortcuts->GetTexts();
    texts[8].clear();
    const int before = textsChanged;
    shortcuts->SetTexts(texts);
    shortcuts->SetTexts(texts);  // equal: nothing

    EXPECT_EQ(textsChanged, before + 1);
    EXPECT_EQ(StoredKeys(8), (std::vector<unsigned>{0, 0, 0}));
    Press({kControl, kK});
    EXPECT_TRUE(triggered.empty());
}

TEST_F(KeyboardShortcutsTest, InputsOutOfRangeAreIgnored) {
    Record(2, {kControl, kK});
    shortcuts->OnBlockEnded();
    const int before = textsChanged;
    recordingChanges.clear();

    shortcuts->SetTexts(QStringList{"", ""});
    shortcuts->SetTexts(QStringList());
    shortcuts->SetRecording(9);
    shortcuts->SetRecording(-2);
    shortcuts->SetRecording(1000);

    EXPECT_EQ(textsChanged, before);
    EXPECT_TRUE(recordingChanges.empty());
    EXPECT_EQ(shortcuts->GetTexts()[2], "CONTROL+K");
}

TEST_F(KeyboardShortcutsTest, StoredCodesWithoutAKeyNameAreDropped) {
    auto& keys = configuration->GetAppConfig().GetShortcuts()[0].GetKeys();
    keys[0].Set(kControl);
    keys[1].Set(5000);
    Make();
    EXPECT_EQ(shortcuts->GetTexts()[0], "CONTROL");
}

TEST_F(KeyboardShortcutsTest, TheBlockEndsOnce) {
    Record(0, {kK});
    shortcuts->OnBlockEnded();
    shortcuts->OnBlockEnded();
    EXPECT_EQ(blockChanges, (std::vector<bool>{true, false}));
    EXPECT_FALSE(shortcuts->GetBlocked());
}

}  // namespace
}  // namespace Corvane
