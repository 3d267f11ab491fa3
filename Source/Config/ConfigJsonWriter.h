#pragma once

#include <string>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "Source/Config/Field.h"

namespace Corvane::Config {

// RapidJSON's pretty writer (four blanks of indentation) with the shortest decimal text that reads
// back as the same double, laid out as RapidJSON lays out numbers: 0.15f is written
// 0.15000000596046448, 1.0f is written 1.0, 1e30 stays 1e30. The packaged writer's own digit
// generation is not always the shortest (0.15000000596046449), and config.json must come out the
// same byte for byte wherever it is written.
class ConfigJsonWriter : public rapidjson::PrettyWriter<rapidjson::StringBuffer> {
public:
    explicit ConfigJsonWriter(rapidjson::StringBuffer& buffer);

    // Hides the base writer's Double: values accept a handler by its static type.
    bool Double(double value);

    // The number text alone, as Double writes it; empty for NaN and infinity.
    static std::string FormatDouble(double value);
};

// The pretty text of a JSON value as config.json holds it: no trailing line break.
std::string PrettyJsonText(const Core::Config::JsonValue& value);

}  // namespace Corvane::Config
