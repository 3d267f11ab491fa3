#pragma once

#include <cstdint>

namespace Util {

// Receives every key press and release made anywhere on the desktop, on the GUI thread.
// specialKey: 0 F2, 1 F4, 2 Escape, -1 any other key; scanCode: virtual key code + 1.
class IKeyboardHookHandler {
public:
    virtual ~IKeyboardHookHandler() = default;
    virtual void OnKeyUp(int32_t specialKey, uint32_t scanCode) = 0;
    virtual void OnKeyDown(int32_t specialKey, uint32_t scanCode) = 0;
};

}  // namespace Util
