#include "Source/UI/App/KeyboardShortcuts.h"

#include "Source/Config/Configuration.h"
#include "Source/Platform/Log.h"

namespace Corvane {

namespace {

bool SameCodes(const Util::KeySet& a, const Util::KeySet& b) {
    for (size_t slot = 0; slot < a.size(); ++slot) {
        if (a[slot].code != b[slot].code) {
            return false;
        }
    }
    return true;
}

bool HasKeyName(uint32_t code) {
    // Stored codes are the virtual key code plus 1.
    return code == 0 || Util::PlatformKeySequence::sKeyNames.count(code - 1) != 0;
}

}  // namespace

KeyboardShortcuts::KeyboardShortcuts(std::shared_ptr<Config::Configuration> configuration, Callbacks callbacks)
    : mConfiguration(std::move(configuration)), mCallbacks(std::move(callbacks)) {
    for (int index = 0; index < kCount; ++index) {
        mTexts.append(QString());
    }
}

void KeyboardShortcuts::Install() {
    for (int index = 0; index < kCount; ++index) {
        auto& sequence = mSequences[static_cast<size_t>(index)];
        sequence.mOnKeySequenceUpdate = [this](const std::wstring& text) { OnRecordingUpdate(text); };
        sequence.mOnKeySequenceDone = [this](const Util::ScanCode* keys) { OnRecordingDone(keys); };
        sequence.mOnKeySequenceTriggered = [this, index] { OnTriggered(static_cast<Action>(index)); };
    }
    LoadKeys();
    RefreshTexts();
}

void KeyboardShortcuts::LoadKeys() {
    auto& stored = mConfiguration->GetAppConfig().GetShortcuts();
    for (size_t index = 0; index < mSequences.size() && index < stored.Size(); ++index) {
        const auto& keys = stored[index].GetKeys();
        for (size_t slot = 0; slot < mPendingKeys.size(); ++slot) {
            const uint32_t code = slot < keys.Size() ? keys[slot].Get() : 0;
            // A hand-edited file may hold a code without a key name; that slot stays empty.
            if (!HasKeyName(code)) {
                Util::Log("Ignoring unknown key code %u of shortcut %zu\n", code, index);
            }
            mPendingKeys[slot] = Util::ScanCode{HasKeyName(code) ? code : 0, false};
        }
        mSequences[index].SetKeys(mPendingKeys.data());
    }
}

void KeyboardShortcuts::SaveKeys() {
    auto& stored = mConfiguration->GetAppConfig().GetShortcuts();
    for (size_t index = 0; index < mSequences.size() && index < stored.Size(); ++index) {
        auto& keys = stored[index].GetKeys();
        const auto& target = mSequences[index].GetKeys();
        for (size_t slot = 0; slot < target.size() && slot < keys.Size(); ++slot) {
            keys[slot].Set(target[slot].code);
        }
    }
}

void KeyboardShortcuts::RefreshTexts() {
    QStringList texts;
    for (int index = 0; index < kCount; ++index) {
        texts.append(SequenceText(index));
    }
    SetTexts(texts);
}

QString KeyboardShortcuts::SequenceText(int index) const {
    return QString::fromStdWString(mSequences[static_cast<size_t>(index)].ToString());
}

void KeyboardShortcuts::SetTexts(const QStringList& texts) {
    if (texts.size() != kCount) {
        Util::Log("Ignoring a list of %lld shortcut texts\n", static_cast<long long>(texts.size()));
        return;
    }
    if (texts == mTexts) {
        return;
    }
    mTexts = texts;
    for (int index = 0; index < kCount; ++index) {
        if (texts[index].isEmpty()) {
            ClearKeys(index);
        }
    }
    SaveKeys();
    mCallbacks.textsChanged();
}

void KeyboardShortcuts::ClearKeys(int index) {
    mPendingKeys.fill(Util::ScanCode{});
    mSequences[static_cast<size_t>(index)].SetKeys(mPendingKeys.data());
}

void KeyboardShortcuts::SetRecording(int index) {
    if (index < kNotRecording || index >= kCount) {
        Util::Log("Ignoring shortcut index %d\n", index);
        return;
    }
    if (index == mRecording) {
        return;
    }
    if (index == kNotRecording) {
        // A sequence that was recording reports the keys pressed so far through its done callback.
        for (auto& sequence : mSequences) {
            sequence.StopRecording();
        }
        if (!mBlocked) {
            SetBlocked(true);
        }
    } else {
        QStringList texts = mTexts;
        texts[index].clear();
        SetTexts(texts);
        if (mRecording != kNotRecording) {
            mSequences[static_cast<size_t>(mRecording)].StopRecording();
        }
        mSequences[static_cast<size_t>(index)].StartRecording();
    }
    Util::Log("TarvoApp::SetCapturing(%d)\n", index);
    mRecording = index;
    mCallbacks.recordingChanged();
}

void KeyboardShortcuts::StopRecording() {
    for (auto& sequence : mSequences) {
        sequence.StopRecording();
    }
}

void KeyboardShortcuts::SetBlocked(bool blocked) {
    if (blocked == mBlocked) {
        return;
    }
    mBlocked = blocked;
    Util::Log(blocked ? "TarvoApp::SetCaptureBlocked(true)\n" : "TarvoApp::SetCaptureBlocked(false)\n");
    mCallbacks.blockChanged(blocked);
}

void KeyboardShortcuts::OnBlockEnded() {
    Util::Log("TarvoApp::OnCaptureBlockEnded()\n");
    SetBlocked(false);
}

void KeyboardShortcuts::OnKeyDown(int32_t specialKey, uint32_t scanCode) {
    for (auto& sequence : mSequences) {
        sequence.OnKeyDown(specialKey, scanCode);
    }
}

void KeyboardShortcuts::OnKeyUp(int32_t specialKey, uint32_t scanCode) {
    for (auto& sequence : mSequences) {
        sequence.OnKeyUp(specialKey, scanCode);
    }
}

void KeyboardShortcuts::OnRecordingUpdate(const std::wstring& text) {
    if (mRecording < 0) {
        return;
    }
    QStringList texts = mTexts;
    texts[mRecording] = QString::fromStdWString(text);
    SetTexts(texts);
}

void KeyboardShortcuts::OnRecordingDone(const Util::ScanCode* keys) {
    std::copy(keys, keys + mPendingKeys.size(), mPendingKeys.begin());
    if (mRecording >= 0) {
        const auto recorded = mPendingKeys;
        mSequences[static_cast<size_t>(mRecording)].SetKeys(recorded.data());
        // One combination belongs to one shortcut: the newest assignment wins.
        for (int other = 0; other < kCount; ++other) {
            if (other != mRecording && SameCodes(mSequences[static_cast<size_t>(other)].GetKeys(), recorded)) {
                ClearKeys(other);
            }
        }
        RefreshTexts();
        const auto& stored = mConfiguration->GetAppConfig().GetShortcuts();
        const std::string name =
            static_cast<size_t>(mRecording) < stored.Size() ? stored[static_cast<size_t>(mRecording)].GetName() : "";
        mCallbacks.configured(name, mTexts[mRecording].toStdString());
    }
    SaveKeys();
    SetRecording(kNotRecording);
}

void KeyboardShortcuts::OnTriggered(Action action) {
    if (mRecording != kNotRecording) {
        return;
    }
    mCallbacks.triggered(action);
}

}  // namespace Corvane
