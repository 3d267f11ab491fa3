#pragma once

#include "qirstream/transport/StringFormat.h"

#include <string>

namespace qirstream {

// Receives one finished log line of the DTLS client library; the result is ignored.
using LogFunction = int (*)(const char* text);

// Line logger of the DTLS client library: "[prefix] text\n" to a plain log function.
class Logger {
public:
    Logger(LogFunction logFunction, std::string prefix);

    // Writes the text as one debug statement of the SDK log (component StreamDtls), without
    // its final line feed; the default log function.
    static int WriteToSdkLog(const char* text);
    // Writes the text unchanged to standard output (for command-line tools).
    static int WriteToStandardOutput(const char* text);

    std::string appendPrefixIfSet(const std::string& text) const;

    void Log(const std::string& text) const;

    template <typename Arg, typename... Args>
    void Log(const char* format, Arg arg, Args... args) const
    {
        if (logFunction_ != nullptr) {
            Log(string_format(format, arg, args...));
        }
    }

    LogFunction GetLogFunction() const { return logFunction_; }

private:
    LogFunction logFunction_;
    std::string prefix_;
};

} // namespace qirstream
