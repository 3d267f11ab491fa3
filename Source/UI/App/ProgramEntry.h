#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Corvane {

// The command-line switches of the program, compared exactly against each argument after the
// program path.
struct ProgramSwitches {
    bool silent = false;             // "-silent": no splash window
    bool softwareRendering = false;  // "-swr": Qt Quick renders in software (its software scene graph on Linux)
    bool testMode = false;           // "-test"
};

ProgramSwitches ParseProgramSwitches(const std::vector<std::string>& arguments);

// The environment variables the program sets before Qt starts, in the order they are set.
std::vector<std::pair<std::string, std::string>> RenderingEnvironment(const ProgramSwitches& switches,
                                                                      int processorCount);

// The exit code of a start without a display to open.
constexpr int kExitNoDisplay = 2;

// Process entry: returns the exit code (1 Accessibility refused, 2 no display, -1 second start
// refused, 0 when the pre-initialisation fails, otherwise the event loop's code).
int RunProgram(int argc, char** argv);

// The crash reporter's callback: runs inside the fatal-signal handler and hands every argument,
// unchanged, to the analytics crash hook (async-signal-safe like the hook).
int CrashCallback(char** symbolLines, int count, uint64_t signatureHash, int signalNumber, void* context,
                  const char* crashReason, const char* extra);
// Starts the crash reporter with that callback and the program's signature hash.
void StartCrashReporting();

// Whether the process may use the global input it needs. There is no permission prompt on this
// platform: always true.
bool CheckAccessibilityTrust(bool prompt);

}  // namespace Corvane
