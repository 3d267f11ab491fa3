#include "RequestLog.h"

#include <openssl/evp.h>

#include "JsonText.h"

namespace bridgesim {

RequestLog::RequestLog() : start_(std::chrono::steady_clock::now()) {}

void RequestLog::add(Entry entry) {
    std::lock_guard<std::mutex> lock(mMutex);
    entry.sequence = mNext++;
    const auto now = std::chrono::steady_clock::now();
    entry.timeMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count();
    entry.monotonicMs = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    mEntries.push_back(std::move(entry));
    if (mEntries.size() > kMaxEntries)
        mEntries.pop_front();
}

void RequestLog::clear() {
    std::lock_guard<std::mutex> lock(mMutex);
    mEntries.clear();
}

std::string RequestLog::base64(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(length));
    return out;
}

bool RequestLog::isUtf8(const std::string& bytes) {
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        size_t extra = 0;
        if (c < 0x80) {
            extra = 0;
        } else if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
        } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
            extra = 3;
        } else {
            return false;
        }
        if (n - i - 1 < extra)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += extra + 1;
    }
    return true;
}

std::string RequestLog::toJson() const {
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    std::lock_guard<std::mutex> lock(mMutex);
    w.StartArray();
    for (const auto& e : mEntries) {
        w.StartObject();
        w.Key("seq");
        w.Uint64(e.sequence);
        w.Key("time_ms");
        w.Int64(e.timeMs);
        w.Key("monotonic_ms");
        w.Int64(e.monotonicMs);
        w.Key("method");
        w.String(e.method.c_str());
        w.Key("target");
        w.String(e.target.c_str(), static_cast<rapidjson::SizeType>(e.target.size()));
        const auto query = e.target.find('?');
        w.Key("path");
        const std::string path = e.target.substr(0, query);
        w.String(path.c_str(), static_cast<rapidjson::SizeType>(path.size()));
        w.Key("query");
        const std::string q = query == std::string::npos ? "" : e.target.substr(query + 1);
        w.String(q.c_str(), static_cast<rapidjson::SizeType>(q.size()));
        w.Key("headers");
        w.StartArray();
        for (const auto& [name, value] : e.headers) {
            w.StartArray();
            w.String(name.c_str(), static_cast<rapidjson::SizeType>(name.size()));
            if (isUtf8(value)) {
                w.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
            } else {
                w.String("");
            }
            w.EndArray();
        }
        w.EndArray();
        if (isUtf8(e.body)) {
            w.Key("body");
            w.String(e.body.c_str(), static_cast<rapidjson::SizeType>(e.body.size()));
        }
        w.Key("body_base64");
        const std::string encoded = base64(e.body);
        w.String(encoded.c_str(), static_cast<rapidjson::SizeType>(encoded.size()));
        w.EndObject();
    }
    w.EndArray();
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace bridgesim
