#pragma once

namespace Util {

// The program's application id: its maker's reverse domain and its name. It names the menu entry
// ("com.dravlen.Corvane.desktop") and the AppStream file, the name on the session bus that keeps
// one instance per user, and the Wayland app_id of the windows, by which a desktop matches them
// to the menu entry.
inline constexpr const char* kApplicationId = "com.dravlen.Corvane";

}  // namespace Util
