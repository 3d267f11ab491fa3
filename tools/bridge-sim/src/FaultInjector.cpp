#include "FaultInjector.h"

#include "JsonText.h"

#include <algorithm>
#include <array>

namespace bridgesim {

namespace {

enum class Kind { Text, Integer, Object, Any };

struct Member {
    const char* name;
    Kind kind;
};

constexpr std::array<Member, 11> kMembers{{{"method", Kind::Text},
                                           {"path", Kind::Text},
                                           {"delay_ms", Kind::Integer},
                                           {"status", Kind::Integer},
                                           {"body", Kind::Any},
                                           {"content_type", Kind::Text},
                                           {"headers", Kind::Object},
                                           {"action", Kind::Text},
                                           {"first_bytes_ms", Kind::Integer},
                                           {"count", Kind::Integer},
                                           {"bytes_per_s", Kind::Integer}}};

bool HasKind(const rapidjson::Value& value, Kind kind) {
    switch (kind) {
    case Kind::Text:
        return value.IsString();
    case Kind::Integer:
        return value.IsInt();
    case Kind::Object:
        return value.IsObject();
    case Kind::Any:
        return true;
    }
    return false;
}

// A member the simulator does not know, or one of the wrong type, would be passed over and leave
// a fault other than the one asked for: both are refused, named in the error.
bool CheckMembers(const rapidjson::Value& fault, std::string& error) {
    for (const auto& entry : fault.GetObject()) {
        const std::string name(entry.name.GetString(), entry.name.GetStringLength());
        const auto known =
            std::find_if(kMembers.begin(), kMembers.end(), [&](const Member& member) { return name == member.name; });
        if (known == kMembers.end()) {
            error = "unknown member \"" + name + "\"";
            return false;
        }
        if (!HasKind(entry.value, known->kind)) {
            error = "\"" + name + "\" has the wrong type";
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<FaultInjector::Rule> FaultInjector::parse(const std::string& json, std::string& error) {
    rapidjson::Document d;
    if (!JsonText::parse(json, d) || !d.IsObject()) {
        error = "the fault is not a JSON object";
        return std::nullopt;
    }
    if (!CheckMembers(d, error)) {
        return std::nullopt;
    }
    Rule rule;
    rule.method = JsonText::string(d, "method");
    rule.path = JsonText::string(d, "path");
    rule.delayMs = JsonText::integer(d, "delay_ms", 0);
    rule.status = JsonText::integer(d, "status", 0);
    if (const auto* body = JsonText::member(d, "body")) {
        rule.body = body->IsString() ? std::string(body->GetString(), body->GetStringLength()) : JsonText::write(*body);
    }
    rule.contentType = JsonText::string(d, "content_type", rule.contentType);
    if (const auto* headers = JsonText::member(d, "headers"); headers && headers->IsObject()) {
        for (const auto& m : headers->GetObject()) {
            if (m.value.IsString())
                rule.headers.emplace_back(m.name.GetString(), m.value.GetString());
        }
    }
    rule.action = JsonText::string(d, "action");
    rule.firstBytesMs = JsonText::integer(d, "first_bytes_ms", 0);
    rule.remaining = JsonText::integer(d, "count", -1);
    rule.bytesPerSecond = JsonText::integer(d, "bytes_per_s", 0);
    if (rule.path.empty() || rule.path[0] != '/') {
        error = "\"path\" must start with /";
    } else if (!rule.action.empty() && rule.action != "empty" && rule.action != "reset" && rule.action != "hang" &&
               rule.action != "hold" && rule.action != "endless" && rule.action != "trickle") {
        error = "\"action\" must be empty, reset, hang, hold, endless or trickle";
    } else if ((rule.action == "trickle") != (rule.bytesPerSecond > 0)) {
        error = "\"bytes_per_s\" must be positive with trickle and is only for trickle";
    } else if (rule.action == "hold" && rule.remaining != -1) {
        // A counted rule goes with its last request, which would end every hold at once.
        error = "\"hold\" lasts until the rule is removed: no \"count\"";
    } else if (rule.status != 0 && (rule.status < 100 || rule.status > 599)) {
        error = "\"status\" must be 100..599";
    } else if (rule.delayMs < 0 || rule.remaining == 0) {
        error = "\"delay_ms\" must not be negative and \"count\" not 0";
    } else {
        return rule;
    }
    return std::nullopt;
}

void FaultInjector::add(Rule rule) {
    std::lock_guard<std::mutex> lock(mMutex);
    rule.serial = ++lastSerial_;
    rules_.push_back(std::move(rule));
}

bool FaultInjector::stands(std::uint64_t serial) const {
    std::lock_guard<std::mutex> lock(mMutex);
    return std::any_of(rules_.begin(), rules_.end(), [&](const Rule& rule) { return rule.serial == serial; });
}

void FaultInjector::clear() {
    std::lock_guard<std::mutex> lock(mMutex);
    rules_.clear();
}

std::optional<FaultInjector::Rule> FaultInjector::match(const std::string& method, const std::string& path) {
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto it = rules_.begin(); it != rules_.end(); ++it) {
        if (!it->method.empty() && it->method != method)
            continue;
        const bool prefix = !it->path.empty() && it->path.back() == '*';
        const bool hit =
            prefix ? path.compare(0, it->path.size() - 1, it->path, 0, it->path.size() - 1) == 0 : path == it->path;
        if (!hit)
            continue;
        Rule rule = *it;
        if (it->remaining > 0 && --it->remaining == 0)
            rules_.erase(it);
        return rule;
    }
    return std::nullopt;
}

std::string FaultInjector::toJson() const {
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    std::lock_guard<std::mutex> lock(mMutex);
    w.StartArray();
    for (const auto& r : rules_) {
        w.StartObject();
        w.Key("method");
        w.String(r.method.c_str());
        w.Key("path");
        w.String(r.path.c_str());
        w.Key("delay_ms");
        w.Int(r.delayMs);
        w.Key("status");
        w.Int(r.status);
        w.Key("action");
        w.String(r.action.c_str());
        w.Key("first_bytes_ms");
        w.Int(r.firstBytesMs);
        w.Key("bytes_per_s");
        w.Int(r.bytesPerSecond);
        w.Key("count");
        w.Int(r.remaining);
        w.EndObject();
    }
    w.EndArray();
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace bridgesim
