#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QObject;

namespace Util {

class X11KeyRecorder;

// Delivers every key press and release on the X display, whichever window has the focus, to
// OnKeyDown and OnKeyUp on the thread that called Hook (the GUI thread, which must run a Qt event
// loop). It only listens; nothing is logged or stored but the modifier keys held down.
// Modifiers are reported from the change of the modifier flags, so right-hand keys report the
// left-hand codes and a second key of the same kind reports nothing.
class PlatformKeyboardHook {
public:
    struct KeyEvent {
        bool down = false;
        uint32_t virtualKey = 0;
    };

    PlatformKeyboardHook();
    virtual ~PlatformKeyboardHook();
    PlatformKeyboardHook(const PlatformKeyboardHook&) = delete;
    PlatformKeyboardHook& operator=(const PlatformKeyboardHook&) = delete;

    // Starts listening (when not already); the modifier flags start again from none either way.
    void Hook();
    // Stops listening; events not yet delivered are dropped. Safe when not hooked.
    void Unhook();
    bool IsHooked() const;

    virtual void OnKeyUp(int32_t specialKey, uint32_t scanCode);
    virtual void OnKeyDown(int32_t specialKey, uint32_t scanCode);

    // The key that a change of the modifier flags reports: the first differing flag in the order
    // Shift, Control, Command, Option; nothing when none of them differs.
    static std::optional<KeyEvent> ModifierChange(uint64_t previousFlags, uint64_t flags);
    // What one X key event reports under the previous flags, which it updates.
    static std::optional<KeyEvent> Translate(bool pressed, const std::vector<uint32_t>& keysyms,
                                             std::set<uint32_t>& heldModifiers, uint64_t& previousFlags);

private:
    void OnRecordedKey(bool pressed, const std::vector<uint32_t>& keysyms);
    void Deliver(const KeyEvent& event);

    std::unique_ptr<X11KeyRecorder> mRecorder;
    // Lives on the hooking thread; events are posted to it and dropped with it.
    std::unique_ptr<QObject> mReceiver;
    // Owned by the recorder thread while hooked.
    std::set<uint32_t> mHeldModifiers;
    uint64_t mPreviousFlags = 0;
};

}  // namespace Util
