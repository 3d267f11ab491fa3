#pragma once

namespace TestQt {

// Makes the process's QGuiApplication on the offscreen platform, once, on the calling (main) thread.
// It lives until the process ends. False when another kind of application object exists already.
bool EnsureGuiApplication();


}  // namespace TestQt
