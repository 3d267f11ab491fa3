#pragma once

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

namespace bridgesim {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Small reading helpers over RapidJSON: a wrong type reads as the default, never as an error.
class JsonText {
public:
    static bool parse(const std::string& text, rapidjson::Document& document);
    static std::string write(const rapidjson::Value& value);
    static std::string quote(const std::string& text);

    static const rapidjson::Value* member(const rapidjson::Value& object, const char* name);
    static std::string string(const rapidjson::Value& object, const char* name, const std::string& fallback = "");
    static double number(const rapidjson::Value& object, const char* name, double fallback);
    static bool boolean(const rapidjson::Value& object, const char* name, bool fallback);
    static int integer(const rapidjson::Value& object, const char* name, int fallback);
};

}  // namespace bridgesim
