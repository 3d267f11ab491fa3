#include "Source/Platform/KeySequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Util {
namespace {

// Scan codes (virtual key code + 1) of the keys used below.
constexpr uint32_t kCommand = 56;
constexpr uint32_t kShift = 57;
constexpr uint32_t kCapsLock = 58;
constexpr uint32_t kFunction = 64;
constexpr uint32_t kRightCommand = 55;
constexpr uint32_t kRightControl = 63;
constexpr uint32_t kK = 41;
constexpr uint32_t kL = 38;
constexpr uint32_t kA = 1;
constexpr uint32_t kS = 2;
constexpr uint32_t kD = 3;

// A key sequence with a target and a count of triggers.
struct Shortcut {
    KeySequence sequence;
    int triggered = 0;

    explicit Shortcut(std::vector<uint32_t> target) {
        target.resize(3, 0);
        const ScanCode keys[3] = {{target[0], false}, {target[1], false}, {target[2], false}};
        sequence.SetKeys(keys);
        sequence.mOnKeySequenceTriggered = [this] { ++triggered; };
    }
    void Down(uint32_t code) { sequence.OnKeyDown(-1, code); }
    void Up(uint32_t code) { sequence.OnKeyUp(-1, code); }
};

TEST(KeySequence, IsModifierHoldsExactlyForTheEightModifierKeys) {
    std::vector<uint32_t> modifiers;
    for (uint32_t code = 0; code < 200; ++code) {
        if (PlatformKeySequence::IsModifier(code)) {
            modifiers.push_back(code);
        }
    }
    EXPECT_EQ(modifiers, (std::vector<uint32_t>{55, 56, 57, 59, 60, 61, 62, 63}));
}

TEST(KeySequence, KeyNameTableHasTheFullListAndNoGaps) {
    EXPECT_EQ(PlatformKeySequence::sKeyNames.size(), 113u);
    for (uint32_t absent : {10u, 52u, 66u, 68u, 70u, 77u, 93u, 94u, 95u, 102u, 104u, 108u, 110u, 112u, 127u}) {
        EXPECT_EQ(PlatformKeySequence::sKeyNames.count(absent), 0u) << absent;
    }
    EXPECT_EQ(PlatformKeySequence::sKeyNames.at(58), L"ALTERNATE");
    EXPECT_EQ(PlatformKeySequence::sKeyNames.at(61), L"RIGHT_OPTION");
    EXPECT_EQ(PlatformKeySequence::sKeyNames.at(39), L"'");
    EXPECT_EQ(PlatformKeySequence::sKeyNames.at(42), L"\\");
    EXPECT_EQ(PlatformKeySequence::sKeyNames.at(50), L"`");
    EXPECT_EQ(PlatformKeySequence::sKeyNames.at(126), L"UP_ARROW");
}

TEST(KeySequence, SetKeysRecomputesModifierFlags) {
    KeySequence sequence;
    const ScanCode keys[3] = {{kK, true}, {kCommand, false}, {kCapsLock, true}};
    sequence.SetKeys(keys);
    EXPECT_EQ(sequence.GetKeys(), (KeySet{ScanCode{kK, false}, {kCommand, true}, {kCapsLock, false}}));
    EXPECT_EQ(sequence.ToString(), L"K+COMMAND+CAPS_LOCK");
}

struct MatchCase {
    const char* name;
    std::vector<uint32_t> target;
    std::vector<std::pair<bool, uint32_t>> events;  // true = down, false = up
    int expectedTriggers;
};

void PrintTo(const MatchCase& c, std::ostream* out) { *out << c.name; }

class KeySequenceMatching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(KeySequenceMatching, TriggersAsExpected) {
    const MatchCase& c = GetParam();
    Shortcut shortcut(c.target);
    for (const auto& [down, code] : c.events) {
        down ? shortcut.Down(code) : shortcut.Up(code);
    }
    EXPECT_EQ(shortcut.triggered, c.expectedTriggers);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeySequenceMatching,
    ::testing::Values(
        MatchCase{"ModifierAloneDoesNotTrigger", {kCommand, kK}, {{true, kCommand}}, 0},
        MatchCase{"ModifierThenKeyTriggersOnce", {kCommand, kK}, {{true, kCommand}, {true, kK}}, 1},
        MatchCase{"ReleaseAndRepressWithModifierHeld",
                  {kCommand, kK},
                  {{true, kCommand}, {true, kK}, {false, kK}, {true, kK}},
                  2},
        MatchCase{"ModifierOrderIsFree", {kShift, kCommand, kK}, {{true, kCommand}, {true, kShift}, {true, kK}}, 1},
        MatchCase{"NonModifierPositionsMustAgree", {kK, kL}, {{true, kL}, {true, kK}}, 0},
        MatchCase{"NonModifierInOrder", {kK, kL}, {{true, kK}, {true, kL}}, 1},
        MatchCase{"ExtraModifierFindsNoTarget", {kCommand, kK}, {{true, kCommand}, {true, kShift}, {true, kK}}, 0},
        MatchCase{"RepressedModifierLeavesAHole",
                  {kCommand, kK},
                  {{true, kCommand}, {true, kK}, {false, kCommand}, {true, kCommand}},
                  1},
        MatchCase{"HoleFilledByPressingKeyAgain",
                  {kCommand, kK},
                  {{true, kCommand}, {true, kK}, {false, kCommand}, {true, kCommand}, {false, kK}, {true, kK}},
                  2},
        MatchCase{"AutoRepeatDoesNotTriggerAgain", {kCommand, kK}, {{true, kCommand}, {true, kK}, {true, kK}}, 1},
        MatchCase{"CapsLockIsNotAModifierAndMustStandInPlace",
                  {kCapsLock, kK},
                  {{true, kCapsLock}, {true, kK}},
                  1},
        MatchCase{"FunctionOutOfPlaceDoesNotMatch", {kK, kFunction}, {{true, kFunction}, {true, kK}}, 0},
        MatchCase{"EmptyTargetNeverTriggers", {}, {{true, kK}, {false, kK}, {true, kCommand}}, 0},
        MatchCase{"RightHandModifiers", {kRightControl, kRightCommand, kA}, {{true, kRightCommand}, {true, kRightControl}, {true, kA}}, 1}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

TEST(KeySequence, ModifierPressedOverThreeKeysDropsTheLast) {
    Shortcut shortcut({kCommand, kA, kS});
    shortcut.Down(kA);
    shortcut.Down(kS);
    shortcut.Down(kD);
    shortcut.Down(kCommand);
    EXPECT_EQ(shortcut.sequence.GetPressedKeys(), (KeySet{ScanCode{kCommand, true}, {kA, false}, {kS, false}}));
    EXPECT_EQ(shortcut.triggered, 1);
    shortcut.Up(kD);  // no longer held in the set: nothing moves
    EXPECT_EQ(shortcut.sequence.GetPressedKeys(), (KeySet{ScanCode{kCommand, true}, {kA, false}, {kS, false}}));
}

TEST(KeySequence, AddKeyRejectsAFourthModifierAndAFourthKey) {
    KeySequence sequence;
    KeySet modifiers{};
    for (uint32_t code : {kCommand, kShift, kRightCommand}) {
        EXPECT_TRUE(sequence.AddKey(ScanCode{code, true}, modifiers));
    }
    EXPECT_FALSE(sequence.AddKey(ScanCode{kRightControl, true}, modifiers));
    EXPECT_FALSE(sequence.AddKey(ScanCode{kK, false}, modifiers));

    KeySet keys{};
    for (uint32_t code : {kA, kS, kD}) {
        EXPECT_TRUE(sequence.AddKey(ScanCode{code, false}, keys));
    }
    EXPECT_FALSE(sequence.AddKey(ScanCode{kK, false}, keys));
    EXPECT_FALSE(sequence.AddKey(ScanCode{kA, false}, keys));
}

TEST(KeySequence, RecordingReportsTextsOnceAndEndsOnFirstRelease) {
    KeySequence sequence;
    std::vector<std::wstring> texts;
    std::vector<KeySet> done;
    int triggered = 0;
    sequence.mOnKeySequenceUpdate = [&](const std::wstring& text) { texts.push_back(text); };
    sequence.mOnKeySequenceDone = [&](const ScanCode* keys) { done.push_back(KeySet{keys[0], keys[1], keys[2]}); };
    sequence.mOnKeySequenceTriggered = [&] { ++triggered; };

    const ScanCode old[3] = {{kA, false}, {0, false}, {0, false}};
    sequence.SetKeys(old);
    sequence.StartRecording();
    EXPECT_TRUE(sequence.GetKeys() == KeySet{});
    sequence.OnKeyDown(-1, kCommand);
    sequence.OnKeyDown(-1, kShift);
    sequence.OnKeyDown(-1, kShift);
    sequence.OnKeyDown(-1, kK);
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"COMMAND", L"COMMAND+SHIFT", L"COMMAND+SHIFT+K"}));
    EXPECT_TRUE(done.empty());

    sequence.OnKeyUp(-1, kA);  // any release ends the recording
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], (KeySet{ScanCode{kCommand, true}, {kShift, true}, {kK, false}}));
    EXPECT_FALSE(sequence.IsRecording());
    EXPECT_EQ(triggered, 0);

    sequence.StopRecording();  // not recording: nothing is reported
    EXPECT_EQ(done.size(), 1u);
}

TEST(KeySequence, StopRecordingReportsTheKeysSoFar) {
    KeySequence sequence;
    std::vector<KeySet> done;
    sequence.mOnKeySequenceDone = [&](const ScanCode* keys) { done.push_back(KeySet{keys[0], keys[1], keys[2]}); };
    sequence.StartRecording();
    sequence.OnKeyDown(-1, kL);
    sequence.StopRecording();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], (KeySet{ScanCode{kL, false}, {}, {}}));
}

}  // namespace
}  // namespace Util
