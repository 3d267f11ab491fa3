#include "support/log/Log.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "support/log/LoggerConsole.h"
#include "support/log/LoggerFileDelegator.h"

namespace support::log {

namespace {

constexpr const char* null_text = "(nullptr)";

constinit std::atomic<std::uint64_t> next_log_id{1};

// True between the construction and the destruction of Log::instance; statements that arrive
// outside that window (static initialisation or destruction of other files) are dropped.
constinit std::atomic<bool> instance_alive{false};

// The pending entries of one thread, one per Log object. They live in POSIX thread-specific
// storage: its destructor drops them when the thread ends (so a later thread that gets the
// same thread identifier never continues them), and it runs after every C++ thread_local
// destructor, so those may still write statements.
using ThreadEntries = std::vector<std::pair<std::uint64_t, std::shared_ptr<LogEntry>>>;

void delete_thread_entries(void* entries) {
    delete static_cast<ThreadEntries*>(entries);
}

pthread_key_t thread_entries_key() {
    static const pthread_key_t key = [] {
        pthread_key_t created;
        pthread_key_create(&created, &delete_thread_entries);
        return created;
    }();
    return key;
}

ThreadEntries& thread_entries() {
    const pthread_key_t key = thread_entries_key();
    auto* entries = static_cast<ThreadEntries*>(pthread_getspecific(key));
    if (entries == nullptr) {
        entries = new ThreadEntries();
        pthread_setspecific(key, entries);
    }
    return *entries;
}

}  // namespace

// Built during static initialisation; its constructor installs the first file-logger provider.
Log Log::instance;

Log::Log()
    : name_("QirSDK"),
      console_(std::make_unique<LoggerConsole>(3, all_components)),
      file_(std::make_unique<LoggerFileDelegator>(0, all_components, "")),
      id_(next_log_id.fetch_add(1)) {
    if (this == &instance) {
        instance_alive.store(true);
    }
}

Log::~Log() {
    if (this == &instance) {
        instance_alive.store(false);
    }
}

std::shared_ptr<LogEntry> Log::current_entry() {
    ThreadEntries& entries = thread_entries();
    for (auto& [log_id, entry] : entries) {
        if (log_id == id_) {
            return entry;
        }
    }
    auto entry = std::make_shared<LogEntry>();
    entries.emplace_back(id_, entry);
    return entry;
}

void Log::erase_current_entry() {
    ThreadEntries& entries = thread_entries();
    std::erase_if(entries, [this](const auto& item) { return item.first == id_; });
}

Log& Log::flush() {
    const std::shared_ptr<LogEntry> entry = current_entry();
    if (entry->component != Component::Silent && (this != &instance || instance_alive.load())) {
        const std::string time_text = Logger::timestamp(false);
        const LogLevel level = to_log_level(entry->level);
        const unsigned bit = component_mask_bit(entry->component);

        std::lock_guard lock(output_mutex_);
        if (sink_) {
            sink_(entry->message, level);
        }
        for (Logger* logger : {console_.get(), file_.get()}) {
            if (logger->accepts(level, bit)) {
                logger->log(time_text, level, bit, name_, entry->message);
            }
        }
    }
    erase_current_entry();
    return *this;
}

void Log::configure_console(int level, unsigned component_mask) {
    std::lock_guard lock(output_mutex_);
    console_->set_level(level);
    console_->set_component_mask(component_mask);
}

void Log::configure_file(int level, unsigned component_mask) {
    std::lock_guard lock(output_mutex_);
    file_->set_level(level);
    file_->set_component_mask(component_mask);
}

void Log::set_file_directory(const char* directory) {
    std::lock_guard lock(output_mutex_);
    file_ = std::make_unique<LoggerFileDelegator>(file_->level(), file_->component_mask(), directory);
}

void Log::set_sink(Sink sink) {
    std::lock_guard lock(output_mutex_);
    sink_ = std::move(sink);
}

bool Log::accepts(Component component, Level level) {
    if (component == Component::Silent) {
        return false;
    }
    const LogLevel log_level = to_log_level(level);
    const unsigned bit = component_mask_bit(component);
    std::lock_guard lock(output_mutex_);
    return sink_ || console_->accepts(log_level, bit) || file_->accepts(log_level, bit);
}

Log& endl(Log&) {
    return Log::instance.flush();
}

Log& operator<<(Log& log, Component component) {
    log.current_entry()->component = component;
    return Log::instance;
}

Log& operator<<(Log& log, Level level) {
    log.current_entry()->level = level;
    return Log::instance;
}

Log& operator<<(Log& log, const char* text) {
    // Kept even when no output takes the statement as it stands: a statement that is not ended
    // here may be continued at a level or component that one does take.
    log.current_entry()->message.append(text != nullptr ? text : null_text);
    return Log::instance;
}

Log& operator<<(Log& log, const std::string& text) {
    log.current_entry()->message.append(text);
    return Log::instance;
}

Log& operator<<(Log& log, long long value) {
    return log << support::to_string<long long>(value);
}

Log& operator<<(Log& log, void* pointer) {
    if (pointer == nullptr) {
        return log << null_text;
    }
    return log << support::to_string<void*>(pointer);
}

Log& operator<<(Log& log, Log& (*manipulator)(Log&)) {
    return manipulator(log);
}

}  // namespace support::log
