// Libraries the tests drive that keep process-wide state until the process ends and never free it;
// the leak checker reports that state at exit although nothing of ours holds it.
// - libdbus: QtDBus's connections leave libdbus's process-wide connection slots allocated.
// - fontconfig: Qt's font set-up loads the configuration once and keeps it for the process.
// - Qt Quick's software scene graph (the offscreen QML tests, the program under the leak checker):
//   each image it has shown keeps a texture, the texture's pixmap and image and the item's guarded
//   pointer to it in a cycle that is never freed at exit. Qt is built without frame pointers, so
//   the stack of such a block ends in the Qt function that allocated it; those functions are named.
// - libwayland-client: Qt's Wayland plug-in binds the compositor's globals (compositor, shm, seat,
//   outputs) when the application starts and does not destroy their proxies at exit. The stack of
//   such a block ends in libwayland-client itself; the program calls that library only through Qt.
// - Mesa's EGL: Qt's Wayland plug-in initialises EGL for the first window, and the driver Mesa loads
//   for it allocates its process-wide tables once (in a pthread_once) and is unloaded at exit
//   without freeing them. The driver's frames are then of no module; the stack passes through
//   libEGL_mesa on its way there.
// Suppressed by the allocating library or Qt function only: a block that our own code allocates
// (also one that holds Qt objects) is still reported, and so are the blocks hanging from it.
// Linked into every test binary and every tool of the asan build (one definition per binary).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so.3\n"
           "leak:libfontconfig.so.1\n"
           "leak:libQt6Quick.so.6\n"
           "leak:libwayland-client.so.0\n"
           "leak:libEGL_mesa.so.0\n"
           "leak:QImageData::create\n"
           "leak:QPixmap::fromImage\n"
           "leak:QPlatformIntegration::createPlatformPixmap\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n";
}
