#include "Source/Platform/PlatformKeyboardHook.h"

#include "Source/Platform/Log.h"
#include "Source/Platform/PlatformKeySequence.h"
#include "Source/Platform/X11KeyRecorder.h"
#include "Source/Platform/X11VirtualKeys.h"

#include <QMetaObject>
#include <QObject>

namespace Util {
namespace {

struct FlagKey {
    uint64_t flag;
    uint32_t virtualKey;
};

// Shift, Control, Command, Option: the order in which a change is looked for.
constexpr FlagKey kFlagKeys[] = {{0x20000, 56}, {0x40000, 59}, {0x100000, 55}, {0x80000, 58}};

}  // namespace

PlatformKeyboardHook::PlatformKeyboardHook() = default;

PlatformKeyboardHook::~PlatformKeyboardHook() {
    Unhook();
}

void PlatformKeyboardHook::Hook() {
    if (mRecorder) {
        // Hooked: the flags start again. The recorder thread owns them, so it is restarted, and
        // events of the earlier session still waiting for delivery are dropped with its receiver.
        mRecorder->Stop();
    } else {
        mRecorder = std::make_unique<X11KeyRecorder>();
    }
    mReceiver = std::make_unique<QObject>();
    mHeldModifiers.clear();
    mPreviousFlags = 0;
    if (!mRecorder->Start(
            [this](bool pressed, const std::vector<uint32_t>& keysyms) { OnRecordedKey(pressed, keysyms); })) {
        // Without the display's consent to listen (no X display, or no RECORD extension), as
        // without the user's trust elsewhere: no key reaches the shortcuts, and the log says so.
        Log("[PlatformKeyboardHook] No X display with the RECORD extension: keyboard shortcuts are off\n");
        Log("App is not trusted.\n");
        mRecorder.reset();
        mReceiver.reset();
    }
}

void PlatformKeyboardHook::Unhook() {
    if (mRecorder) {
        mRecorder->Stop();
        mRecorder.reset();
    }
    mReceiver.reset();
}

bool PlatformKeyboardHook::IsHooked() const {
    return mRecorder != nullptr;
}

void PlatformKeyboardHook::OnKeyUp(int32_t /*specialKey*/, uint32_t /*scanCode*/) {}

void PlatformKeyboardHook::OnKeyDown(int32_t /*specialKey*/, uint32_t /*scanCode*/) {}

std::optional<PlatformKeyboardHook::KeyEvent> PlatformKeyboardHook::ModifierChange(uint64_t previousFlags,
                                                                                   uint64_t flags) {
    for (const FlagKey& key : kFlagKeys) {
        if ((previousFlags & key.flag) != (flags & key.flag)) {
            return KeyEvent{(flags & key.flag) != 0, key.virtualKey};
        }
    }
    return std::nullopt;
}

std::optional<PlatformKeyboardHook::KeyEvent> PlatformKeyboardHook::Translate(bool pressed,
                                                                              const std::vector<uint32_t>& keysyms,
                                                                              std::set<uint32_t>& heldModifiers,
                                                                              uint64_t& previousFlags) {
    for (uint32_t keysym : keysyms) {
        if (ModifierFlagFromKeysym(keysym) == 0) {
            continue;
        }
        if (pressed) {
            heldModifiers.insert(keysym);
        } else {
            heldModifiers.erase(keysym);
        }
        uint64_t flags = 0;
        for (uint32_t held : heldModifiers) {
            flags |= ModifierFlagFromKeysym(held);
        }
        const auto change = ModifierChange(previousFlags, flags);
        previousFlags = flags;
        return change;
    }
    for (uint32_t keysym : keysyms) {
        const auto virtualKey = VirtualKeyFromKeysym(keysym);
        if (virtualKey && PlatformKeySequence::sKeyNames.count(*virtualKey) != 0) {
            return KeyEvent{pressed, *virtualKey};
        }
    }
    return std::nullopt;
}

void PlatformKeyboardHook::OnRecordedKey(bool pressed, const std::vector<uint32_t>& keysyms) {
    const auto event = Translate(pressed, keysyms, mHeldModifiers, mPreviousFlags);
    if (!event) {
        return;
    }
    const KeyEvent delivered = *event;
    QMetaObject::invokeMethod(
        mReceiver.get(), [this, delivered] { Deliver(delivered); }, Qt::QueuedConnection);
}

void PlatformKeyboardHook::Deliver(const KeyEvent& event) {
    const int32_t specialKey = PlatformKeyCodeToSpecialKey(event.virtualKey);
    const uint32_t scanCode = event.virtualKey + 1;
    if (event.down) {
        OnKeyDown(specialKey, scanCode);
    } else {
        OnKeyUp(specialKey, scanCode);
    }
}

}  // namespace Util
