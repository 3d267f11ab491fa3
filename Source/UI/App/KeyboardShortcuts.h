#pragma once

#include "Source/Platform/KeySequence.h"

#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace Corvane::Config {
class Configuration;
}

namespace Corvane {

// The nine global keyboard shortcuts: their stored keys, their display texts, the recording of a
// new combination on the keyboard-shortcuts screen and the report of a held combination. The
// application object forwards every key event here and reacts through the callbacks. GUI thread.
class KeyboardShortcuts {
public:
    static constexpr int kCount = 9;
    static constexpr int kNotRecording = -1;

    // The shortcuts by their position in the stored list and in the property shortcuts.
    enum Action : int {
        ToggleSync = 0,
        VideoMode = 1,
        AudioMode = 2,
        GamesMode = 3,
        BrightnessUp = 4,
        BrightnessDown = 5,
        ManualCaptureArea = 6,
        ResetCaptureArea = 7,
        ToggleLights = 8,
    };

    struct Callbacks {
        std::function<void()> textsChanged;
        std::function<void()> recordingChanged;
        // The one-second block after a recording begins (true) or ends (false).
        std::function<void(bool)> blockChanged;
        // A new combination was recorded: the shortcut's stored name and its new text (UTF-8).
        std::function<void(const std::string&, const std::string&)> configured;
        // A held combination matched; never called while a shortcut is being recorded.
        std::function<void(Action)> triggered;
    };

    KeyboardShortcuts(std::shared_ptr<Config::Configuration> configuration, Callbacks callbacks);

    // Binds the sequences' callbacks, loads the stored keys and builds the texts.
    void Install();

    void LoadKeys();
    void SaveKeys();
    void RefreshTexts();

    const QStringList& GetTexts() const { return mTexts; }
    // An emptied text removes that shortcut's keys. A list that does not hold nine texts is ignored.
    void SetTexts(const QStringList& texts);

    int GetRecording() const { return mRecording; }
    // Starts recording the shortcut at the index, or stops with -1. Other indexes are ignored.
    void SetRecording(int index);
    // Ends a running recording as its sequence does: the keys pressed so far are assigned.
    void StopRecording();

    bool GetBlocked() const { return mBlocked; }
    void SetBlocked(bool blocked);
    // The block's second is over.
    void OnBlockEnded();

    void OnKeyDown(int32_t specialKey, uint32_t scanCode);
    void OnKeyUp(int32_t specialKey, uint32_t scanCode);

    const Util::KeySequence& GetSequence(int index) const { return mSequences.at(static_cast<size_t>(index)); }

private:
    void OnRecordingUpdate(const std::wstring& text);
    void OnRecordingDone(const Util::ScanCode* keys);
    void OnTriggered(Action action);
    void ClearKeys(int index);
    QString SequenceText(int index) const;

    std::shared_ptr<Config::Configuration> mConfiguration;
    Callbacks mCallbacks;
    std::array<Util::KeySequence, kCount> mSequences;
    Util::KeySet mPendingKeys{};
    QStringList mTexts;
    int mRecording = kNotRecording;
    bool mBlocked = false;
};

}  // namespace Corvane
