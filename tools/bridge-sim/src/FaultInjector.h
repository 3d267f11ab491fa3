#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bridgesim {

// Faults that the control API attaches to request paths of the bridge's HTTPS side.
class FaultInjector {
public:
    struct Rule {
        std::string method;  // empty: any method
        std::string path;    // exact path (no query); a trailing "*" matches a prefix
        int delayMs = 0;
        int status = 0;  // 0: the normal answer
        std::optional<std::string> body;
        std::string contentType = "application/json";
        std::vector<std::pair<std::string, std::string>> headers;
        std::string action;      // "", "empty", "reset", "hang", "endless" (a body that never ends) or
                                 // "trickle" (the normal answer, its body at `bytesPerSecond`)
        int bytesPerSecond = 0;  // trickle: the body's rate
        int firstBytesMs = 0;    // event stream: first bytes after this delay; -1: never
        int remaining = -1;      // times the rule applies; -1: until removed
    };

    // Parses a rule from JSON; an error text on failure.
    static std::optional<Rule> parse(const std::string& json, std::string& error);

    void add(Rule rule);
    void clear();
    std::optional<Rule> match(const std::string& method, const std::string& path);
    std::string toJson() const;

private:
    mutable std::mutex mMutex;
    std::vector<Rule> rules_;
};

}  // namespace bridgesim
