#include "FaultInjector.h"

#include "JsonText.h"

namespace bridgesim {

std::optional<FaultInjector::Rule> FaultInjector::parse(const std::string& json, std::string& error) {
    rapidjson::Document d;
    if (!JsonText::parse(json, d) || !d.IsObject()) {
        error = "the fault is not a JSON object";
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
    if (rule.path.empty() || rule.path[0] != '/') {
        error = "\"path\" must start with /";
    } else if (!rule.action.empty() && rule.action != "empty" && rule.action != "reset" && rule.action != "hang" &&
               rule.action != "endless") {
        error = "\"action\" must be empty, reset, hang or endless";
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
    rules_.push_back(std::move(rule));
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
        w.Key("count");
        w.Int(r.remaining);
        w.EndObject();
    }
    w.EndArray();
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace bridgesim
