// Libraries the tests drive that keep process-wide state until the process ends and never free it;
// the leak checker reports that state at exit although nothing of ours holds it.
// - libdbus: QtDBus's connections leave libdbus's process-wide connection slots allocated.
// - fontconfig: Qt's font set-up loads the configuration once and keeps it for the process.
// Suppressed by library only: a leak whose stack passes through our own code is still reported.
// Linked into every test binary of the asan build (one definition per binary).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so.3\n"
           "leak:libfontconfig.so.1\n";
}
