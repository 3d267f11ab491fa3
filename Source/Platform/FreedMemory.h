#pragma once

namespace Util {

// Hands the free pages of the C library's heaps (those of every thread) back to the system. Memory
// that a large release freed stays resident otherwise: the heaps keep it for later allocations,
// and the pages of blocks freed between live ones are returned only when asked. Takes a few
// milliseconds for a heap of some hundred megabytes; meant for after a large release, not for
// every free.
void GiveBackFreedMemory();

}  // namespace Util
