#pragma once

#include "Source/Platform/PlatformKeySequence.h"

#include <functional>
#include <string>

namespace Util {

// One keyboard shortcut of up to three keys: records a new shortcut from the keys pressed and
// tells its owner when the keys held down match it. Used on the GUI thread only.
class KeySequence : public PlatformKeySequence {
public:
    KeySequence() = default;

    void StartRecording();
    void StopRecording();
    // Loads a stored shortcut; the modifier flags are recomputed from the codes.
    void SetKeys(const ScanCode* keys);
    const KeySet& GetKeys() const { return mKeys; }
    const KeySet& GetPressedKeys() const { return mPressedKeys; }
    bool IsRecording() const { return mIsRecording; }

    void OnKeyDown(int32_t specialKey, uint32_t scanCode);
    void OnKeyUp(int32_t specialKey, uint32_t scanCode);

    bool AddKey(const ScanCode& key, KeySet& set) override;
    void RemoveKey(uint32_t scanCode, KeySet& set) override;
    bool Matches(const KeySet& pressed, const KeySet& target) const override;
    bool IsEmpty(const KeySet& set) const override;

    std::function<void(const std::wstring&)> mOnKeySequenceUpdate = [](const std::wstring&) {};
    std::function<void(const ScanCode*)> mOnKeySequenceDone = [](const ScanCode*) {};
    std::function<void()> mOnKeySequenceTriggered = [] {};

protected:
    const KeySet& TargetKeys() const override { return mKeys; }

private:
    static ScanCode MakeKey(uint32_t scanCode) { return ScanCode{scanCode, IsModifier(scanCode)}; }

    KeySet mKeys{};
    KeySet mPressedKeys{};
    bool mIsRecording = false;
};

}  // namespace Util
