// Libraries the tests drive that are not built with the thread sanitizer: it cannot see their own
// synchronisation, so their internal hand-overs are reported as races.
// - Qt: the QML engine's loader thread frees objects that the engine's constructor made on the
//   main thread, and the painter scales images on pool threads. Allocations and frees made by Qt's
//   own code are left out; races in our code, also those reached through Qt's signals, are still
//   reported.
// - Qt's X11 platform plug-in and libxcb read X events on a thread of their own. The lock of a
//   connection's extension cache is seen taken without its release and then reported as locked
//   twice or destroyed while locked; it is made, taken, released and destroyed by libxcb alone.
//   The plug-in's calls into the C library are still watched (only its races are left out): it
//   closes the shared-memory descriptors libxcb receives for it, and a close the sanitizer skipped
//   would leave the number looking open, so that the next socket given that number on another
//   thread would be reported as racing with the receipt.
// - Qt Quick's image reader thread makes the texture of each image it has read and hands it to the
//   GUI thread through Qt's event queue; Qt Quick frees it there (at the latest when the engine
//   goes). Named by the Qt function that allocates it: other blocks freed there are still checked.
//   A thread of Qt Quick's own (started as a window shows the settings' messages screen) also frees
//   blocks that Qt Quick allocated on the GUI thread, inside functions the library does not export,
//   so no name can single them out: Qt Quick's own allocations and frees are left out as Qt Core's
//   are.
// - Mesa's software renderer (under the windows shown on the test X server) runs worker threads of
//   its own.
// - GLib (under Qt's event loop) and libdbus (under QtDBus) hand descriptors and connection state
//   between their own threads; their internal accesses are left out the same way.
// - cpp-httplib (the HTTP tests' loopback peer) hands each accepted connection from its listening
//   thread to its worker threads inside the packaged library; the reads of a worker are reported
//   against the block the previous worker allocated.
// - libpulse recycles its packets and tag structures through process-wide lock-free free lists: a
//   block released by one connection's thread and taken by another's is reported inside them,
//   also inside unnamed helpers, hence the library's name. Only the library's own copies and
//   allocations carry its frames (the sanitizer records no uninstrumented caller frames), so
//   races in our stream callbacks are still reported.
// - TBB (the thread pool of OpenCV, under the AI detector) hands its task buffers between its own
//   workers and the thread that frees them inside the packaged library; as with libpulse, only the
//   library's own frames carry its name.
// - glibc's time-zone set-up (tzset_internal, under mktime, localtime_r and Qt's date code) runs
//   under glibc's own internal lock, which the sanitizer does not see: two threads converting
//   times are reported as racing on the cached zone name.
// Linked into every test binary and every tool of the tsan build (one definition per binary).
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Qml.so.6\n"
           "called_from_lib:libQt6Quick.so.6\n"
           "called_from_lib:libQt6DBus.so.6\n"
           "race:QQuickTextureFactory::textureFactoryForImage\n"
           "race:libQt6XcbQpa.so.6\n"
           "race:libxcb.so.1\n"
           "mutex:libxcb.so.1\n"
           "called_from_lib:swrast_dri.so\n"
           "race:swrast_dri.so\n"
           "called_from_lib:libglib-2.0.so.0\n"
           "called_from_lib:libdbus-1.so.3\n"
           "race:libglib-2.0.so.0\n"
           "race:libdbus-1.so.3\n"
           "race:libcpp-httplib.so.0.11\n"
           "called_from_lib:libcpp-httplib.so.0.11\n"
           "race:libpulsecommon-16.1.so\n"
           "race:libtbb.so.12\n"
           "race:tzset_internal\n";
}
