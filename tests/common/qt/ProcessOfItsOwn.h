#pragma once

namespace TestQt {

// Qt makes one application object per process, and the platform, display and screens it was made
// with stay for the process's life. A test that needs another kind than the rest of the run (the
// xcb platform on a private X server of its own size, say) therefore runs in a process of its own:
// here when this run of the test program runs it alone (as ctest runs each case), otherwise in a
// child process that runs this test program again for the current test only.
//
// Its fixture's SetUp and its body both begin with
//
//     if (TestQt::RanInAChildProcess()) {
//         return;
//     }
//
// and the child's outcome becomes the test's: its failure (with its output) or its skip.

// True when this run of the test program runs the current test and no other.
bool RunsAlone();

// False when the current test runs alone in this process. Otherwise runs it in a child process
// (once per test: later calls only answer), reports the child's outcome and returns true.
bool RanInAChildProcess();

}  // namespace TestQt
