#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace Util {

// Listens to every key press and release of the X display through the RECORD extension. It only
// listens: the events reach their windows unchanged, and nothing is grabbed.
// The callback runs on the recorder's own thread.
class X11KeyRecorder {
public:
    // (pressed, the key's keysyms from the keyboard mapping, unshifted first)
    using KeyCallback = std::function<void(bool pressed, const std::vector<uint32_t>& keysyms)>;

    X11KeyRecorder() = default;
    ~X11KeyRecorder();
    X11KeyRecorder(const X11KeyRecorder&) = delete;
    X11KeyRecorder& operator=(const X11KeyRecorder&) = delete;

    // Connects to $DISPLAY, reads the keyboard mapping and starts recording; false when there is
    // no display or it lacks the RECORD extension.
    bool Start(KeyCallback callback);
    // Ends recording and waits for the recorder thread. Safe to call when not started.
    void Stop();
    bool Running() const { return mThread.joinable(); }

    // The keysyms of a keycode, from the mapping read at Start.
    std::vector<uint32_t> KeysymsOf(uint8_t keycode) const;

private:
    bool ReadKeyboardMapping();
    void Receive(xcb_connection_t* data, uint32_t context, std::promise<bool>& started);
    void HandleEvents(const uint8_t* events, std::size_t length);

    xcb_connection_t* mControl = nullptr;
    xcb_connection_t* mData = nullptr;
    uint32_t mContext = 0;
    uint8_t mMinKeycode = 0;
    uint8_t mKeysymsPerKeycode = 0;
    std::vector<uint32_t> mKeysyms;
    KeyCallback mCallback;
    std::thread mThread;
};

}  // namespace Util
