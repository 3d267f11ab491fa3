#pragma once

class QQmlEngine;

namespace TestQt {

// Makes the process's QGuiApplication on the offscreen platform, once, on the calling (main) thread.
// It lives until the process ends. False when another kind of application object exists already.
bool EnsureGuiApplication();

// One QML engine for the whole test run, made on first use and destroyed when the run's tests
// have all finished (a global test environment's tear-down): starting and stopping engines in
// every test only exercises Qt's own loader thread, which the thread sanitizer cannot see into.
// Tests give each view model a child context of its root context.
QQmlEngine* SharedQmlEngine();

}  // namespace TestQt
