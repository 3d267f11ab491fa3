#pragma once

namespace TestQt {

// Qt's own locks, wait conditions and queued calls (QMutex, QThread::wait, QDBus replies) are
// futex-based code built without the thread sanitizer, so the order they give between threads is
// invisible to it: code that hands objects between QThreads through them is reported as racing even
// when it is not. Suites built on such hand-offs skip themselves in the tsan build; they run in the
// default and asan builds.
inline constexpr bool kQtHandOffsInvisibleToSanitizer =
#if defined(__SANITIZE_THREAD__)
    true;
#else
    false;
#endif

inline constexpr const char* kQtHandOffsSkipReason =
    "the thread sanitizer cannot see Qt's own synchronisation between threads";

}  // namespace TestQt
