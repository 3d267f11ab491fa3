// Qt is not built with the thread sanitizer, so the sanitizer cannot see the synchronisation inside
// it: the QML engine's loader thread frees objects that the engine's constructor made on the main
// thread, and the painter scales images on pool threads;
// both are reported as races. Allocations and frees made by Qt's own code are left out
// of the reports; races in our code, also those reached through Qt's signals, are still reported.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Qml.so.6\n";
}
