#include "Source/Platform/KeySequence.h"

#include <algorithm>

namespace Util {

void KeySequence::StartRecording() {
    mIsRecording = true;
    mKeys.fill(ScanCode{});
}

void KeySequence::StopRecording() {
    if (!mIsRecording) {
        return;
    }
    mIsRecording = false;
    mOnKeySequenceDone(mKeys.data());
}

void KeySequence::SetKeys(const ScanCode* keys) {
    for (std::size_t slot = 0; slot < mKeys.size(); ++slot) {
        mKeys[slot] = MakeKey(keys[slot].code);
    }
}

void KeySequence::OnKeyDown(int32_t /*specialKey*/, uint32_t scanCode) {
    const ScanCode key = MakeKey(scanCode);
    if (mIsRecording) {
        if (AddKey(key, mKeys)) {
            mOnKeySequenceUpdate(ToString());
        }
        return;
    }
    if (!AddKey(key, mPressedKeys) || IsEmpty(mKeys)) {
        return;
    }
    if (Matches(mPressedKeys, mKeys)) {
        mOnKeySequenceTriggered();
    }
}

void KeySequence::OnKeyUp(int32_t /*specialKey*/, uint32_t scanCode) {
    if (mIsRecording) {
        mIsRecording = false;
        mOnKeySequenceDone(mKeys.data());
        return;
    }
    RemoveKey(scanCode, mPressedKeys);
}

bool KeySequence::AddKey(const ScanCode& key, KeySet& set) {
    const auto holdsKey = [&](const ScanCode& slot) { return slot.code == key.code; };
    if (std::any_of(set.begin(), set.end(), holdsKey)) {
        return false;
    }
    if (key.isModifier) {
        // Modifiers stay at the front in the order they were pressed.
        const auto firstOther =
            std::find_if(set.begin(), set.end(), [](const ScanCode& slot) { return !slot.isModifier; });
        if (firstOther == set.end()) {
            return false;
        }
        std::move_backward(firstOther, set.end() - 1, set.end());
        *firstOther = key;
        return true;
    }
    const auto firstEmpty = std::find_if(set.begin(), set.end(), [](const ScanCode& slot) { return slot.code == 0; });
    if (firstEmpty == set.end()) {
        return false;
    }
    *firstEmpty = key;
    return true;
}

void KeySequence::RemoveKey(uint32_t scanCode, KeySet& set) {
    for (ScanCode& slot : set) {
        if (slot.code == scanCode) {
            slot = ScanCode{};
        }
    }
}

bool KeySequence::Matches(const KeySet& pressed, const KeySet& target) const {
    KeySet unusedTarget = target;
    for (std::size_t slot = 0; slot < pressed.size(); ++slot) {
        const ScanCode& key = pressed[slot];
        if (key.isModifier) {
            const auto found = std::find_if(unusedTarget.begin(), unusedTarget.end(),
                                            [&](const ScanCode& t) { return t.code == key.code; });
            if (found == unusedTarget.end()) {
                return false;
            }
            *found = ScanCode{};
        } else if (key.code != target[slot].code) {
            return false;
        }
    }
    return true;
}

bool KeySequence::IsEmpty(const KeySet& set) const {
    return std::all_of(set.begin(), set.end(), [](const ScanCode& slot) { return slot.code == 0; });
}

}  // namespace Util
