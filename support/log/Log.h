#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

#include "support/log/Component.h"
#include "support/log/Level.h"
#include "support/log/LogEntry.h"
#include "support/log/Logger.h"
#include "support/log/ToString.h"

namespace support::log {

// The SDK log. A statement names a component and a level, then any number of text pieces,
// and ends with `support::log::endl`:
//
//     Log::instance << Component::Network << Level::Debug << "HttpRequest: url: " << url << endl;
//
// Each thread builds its statement in its own pending entry, so statements of different
// threads never mix; a thread's pending entry is dropped when the thread ends.
class Log {
public:
    using Sink = std::function<void(const std::string& message, LogLevel level)>;

    // The one process-wide log, named "QirSDK", built during static initialisation.
    static Log instance;

    Log();
    ~Log();

    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    const std::string& name() const { return name_; }

    // The calling thread's pending entry, created when there is none.
    std::shared_ptr<LogEntry> current_entry();
    // Finishes the calling thread's entry: hands it to the sink and the accepting loggers.
    Log& flush();
    // Drops the calling thread's pending entry, if any.
    void erase_current_entry();

    void configure_console(int level, unsigned component_mask);
    void configure_file(int level, unsigned component_mask);
    // Replaces the file logger by one writing into `directory`, keeping level and mask.
    void set_file_directory(const char* directory);
    // Receives every finished message that is not Silent; an empty callable removes it.
    void set_sink(Sink sink);
    // Whether a statement of this component and level would reach any output: a costly piece
    // of text need not be made for a statement that would not.
    bool accepts(Component component, Level level);

private:
    std::string name_;
    std::unique_ptr<Logger> console_;
    std::unique_ptr<Logger> file_;
    std::mutex output_mutex_;
    std::uint64_t id_;  // tells the pending entries of different Log objects apart
    Sink sink_;
};

// The only manipulator: flushes Log::instance, whatever log it is given.
Log& endl(Log& log);

Log& operator<<(Log& log, Component component);
Log& operator<<(Log& log, Level level);
Log& operator<<(Log& log, const char* text);  // null appends "(nullptr)"
Log& operator<<(Log& log, const std::string& text);
Log& operator<<(Log& log, long long value);
Log& operator<<(Log& log, void* pointer);  // null appends "(nullptr)"
Log& operator<<(Log& log, Log& (*manipulator)(Log&));

namespace detail {
template <typename T>
inline constexpr bool is_character_pointer_v =
    std::is_pointer_v<T> && (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char> ||
                             std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, signed char> ||
                             std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, unsigned char>);
}  // namespace detail

// Any other value: appended as `support::to_string` gives it.
template <typename T>
Log& operator<<(Log& log, T value) {
    if constexpr (detail::is_character_pointer_v<T>) {
        if (value == nullptr) {
            return log << static_cast<const char*>(nullptr);
        }
    }
    return log << support::to_string<T>(value);
}

}  // namespace support::log
