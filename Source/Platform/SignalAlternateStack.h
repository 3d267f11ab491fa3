#pragma once

namespace Util {

// Gives the calling thread its own stack for signal handlers, so that a stack overflow still
// reaches the crash handler. Idempotent; the stack is released when the thread ends.
// Every thread started through pthread_create gets one before its function runs (except in
// sanitizer builds, whose runtimes own pthread_create); the main thread calls this itself.
void InstallSignalAlternateStack();

// Whether the calling thread has an alternate signal stack in use.
bool HasSignalAlternateStack();

}  // namespace Util
