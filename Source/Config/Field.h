#pragma once

#include <memory>
#include <string>

#include <rapidjson/document.h>

namespace Core::Config {

using JsonDocument = rapidjson::Document;
using JsonValue = rapidjson::Value;
using JsonAllocator = rapidjson::Document::AllocatorType;

// One process-wide flag: some setting changed since a configuration file was last saved. Shared by
// every field and every configuration file; only a successful save of config.json clears it.
extern bool ConfigurationChanged;

// The base of every configuration value: a scalar, a list or a section.
class Field {
public:
    virtual ~Field() = default;

    virtual std::unique_ptr<Field> Clone() const = 0;
    virtual bool IsDefault() const = 0;
    // True when the current value passes its validator unchanged.
    virtual bool Validate() const = 0;
    virtual void Reset() = 0;
    // Brings an invalid value back to a valid one.
    virtual void ValidateOrReset() = 0;
    virtual JsonValue ToJson(JsonAllocator& allocator) const = 0;
    // Reads the current value from `value`; `document` is the whole parsed file, passed down
    // unchanged. The two versions are the file's "Version" text and the program's own.
    virtual void FromJson(const JsonDocument& document, const JsonValue& value, const std::string& fileVersion,
                          const std::string& programVersion) = 0;

protected:
    Field() = default;
    Field(const Field&) = default;
    Field& operator=(const Field&) = default;
};

}  // namespace Core::Config
