#include "Source/Platform/KeyboardHook.h"

namespace Util {

KeyboardHook::~KeyboardHook() {
    Unhook();
    mHandler.reset();
}

void KeyboardHook::Init(const std::weak_ptr<IKeyboardHookHandler>& handler) {
    mHandler = handler;
    Hook();
}

void KeyboardHook::OnKeyUp(int32_t specialKey, uint32_t scanCode) {
    if (const auto handler = mHandler.lock()) {
        handler->OnKeyUp(specialKey, scanCode);
    }
}

void KeyboardHook::OnKeyDown(int32_t specialKey, uint32_t scanCode) {
    if (const auto handler = mHandler.lock()) {
        handler->OnKeyDown(specialKey, scanCode);
    }
}

}  // namespace Util
