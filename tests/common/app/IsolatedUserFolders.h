#pragma once

#include <string>

namespace AppTest {

// Every program test runs with a home folder of its own: before anything else of the test binary
// starts, HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME point into a fresh temporary
// folder, so that no test reads, writes or deletes the settings, markers or caches of the user who
// runs the tests. Tests that point one of them elsewhere restore it afterwards.
class IsolatedUserFolders {
public:
    // The temporary folder that holds the test home; the same for the whole run.
    static const std::string& Root();
    // The home folder the tests see (inside `Root`).
    static std::string Home();
};

}  // namespace AppTest
