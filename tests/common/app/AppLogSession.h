#pragma once

#include <string>

namespace corvane::test {

// Switches the application log on into `dataFolder` for the object's life and switches it off
// again, with the data folder back to the default. What the log echoes to standard output is
// captured (and dropped) unless the test wants it shown.
class AppLogSession {
public:
    enum class Output { Captured, Shown };

    explicit AppLogSession(const std::string& dataFolder, Output output = Output::Captured);
    ~AppLogSession();
    AppLogSession(const AppLogSession&) = delete;
    AppLogSession& operator=(const AppLogSession&) = delete;

private:
    bool capturing;
};

}  // namespace corvane::test
