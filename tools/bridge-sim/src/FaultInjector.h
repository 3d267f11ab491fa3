#pragma once

#include <cstdint>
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
        // "", "empty", "reset", "hang" (never answered), "hold" (answered as usual once the rule is
        // removed), "endless" (a body that never ends) or "trickle" (the normal answer, its body at
        // `bytesPerSecond`)
        std::string action;
        int bytesPerSecond = 0;    // trickle: the body's rate
        int firstBytesMs = 0;      // event stream: first bytes after this delay; -1: never
        int remaining = -1;        // times the rule applies; -1: until removed
        std::uint64_t serial = 0;  // set by add: which rule this is
    };

    // Parses a rule from JSON; an error text on failure.
    static std::optional<Rule> parse(const std::string& json, std::string& error);

    void add(Rule rule);
    void clear();
    std::optional<Rule> match(const std::string& method, const std::string& path);
    // Whether the rule that `add` gave this serial has not been removed.
    bool stands(std::uint64_t serial) const;
    std::string toJson() const;

private:
    mutable std::mutex mMutex;
    std::vector<Rule> rules_;
    std::uint64_t lastSerial_ = 0;
};

}  // namespace bridgesim
