#pragma once

#include "Source/Platform/IKeyboardHookHandler.h"
#include "Source/Platform/PlatformKeyboardHook.h"

#include <memory>

namespace Util {

// The keyboard hook with its handler: every event goes to the handler while it exists.
class KeyboardHook : public PlatformKeyboardHook {
public:
    KeyboardHook() = default;
    ~KeyboardHook() override;

    // Keeps the handler (replacing an earlier one) and hooks.
    void Init(const std::weak_ptr<IKeyboardHookHandler>& handler);

    void OnKeyUp(int32_t specialKey, uint32_t scanCode) override;
    void OnKeyDown(int32_t specialKey, uint32_t scanCode) override;

private:
    std::weak_ptr<IKeyboardHookHandler> mHandler;
};

}  // namespace Util
