#pragma once

#include <cfloat>
#include <cstdio>
#include <string>
#include <vector>

#include "Source/Config/Field.h"

namespace Core::Config {

// How a scalar of type T is written to and read from JSON. A value of another JSON kind is not
// accepted (the scalar then falls back to its default).
template <class T>
struct JsonTraits;

template <>
struct JsonTraits<bool> {
    static bool Accepts(const JsonValue& value) { return value.IsBool(); }
    static bool Read(const JsonValue& value) { return value.GetBool(); }
    static JsonValue Write(bool value, JsonAllocator&) { return JsonValue(value); }
    static std::string Text(bool value) { return value ? "true" : "false"; }
};

template <>
struct JsonTraits<int> {
    static bool Accepts(const JsonValue& value) { return value.IsInt(); }
    static int Read(const JsonValue& value) { return value.GetInt(); }
    static JsonValue Write(int value, JsonAllocator&) { return JsonValue(value); }
    static std::string Text(int value) { return std::to_string(value); }
};

template <>
struct JsonTraits<unsigned int> {
    static bool Accepts(const JsonValue& value) { return value.IsUint(); }
    static unsigned int Read(const JsonValue& value) { return value.GetUint(); }
    static JsonValue Write(unsigned int value, JsonAllocator&) { return JsonValue(value); }
    static std::string Text(unsigned int value) { return std::to_string(value); }
};

// Floats are accepted only from numbers the reader keeps as doubles (written with a fraction or an
// exponent), so a hand-written 1 instead of 1.0 falls back to the default.
template <>
struct JsonTraits<float> {
    static bool Accepts(const JsonValue& value) {
        return value.IsDouble() && value.GetDouble() >= -FLT_MAX && value.GetDouble() <= FLT_MAX;
    }
    static float Read(const JsonValue& value) { return static_cast<float>(value.GetDouble()); }
    static JsonValue Write(float value, JsonAllocator&) { return JsonValue(static_cast<double>(value)); }
    static std::string Text(float value) {
        char text[32];
        std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
        return text;
    }
};

template <>
struct JsonTraits<std::string> {
    static bool Accepts(const JsonValue& value) { return value.IsString(); }
    static std::string Read(const JsonValue& value) { return std::string(value.GetString(), value.GetStringLength()); }
    static JsonValue Write(const std::string& value, JsonAllocator& allocator) {
        return JsonValue(value.data(), static_cast<rapidjson::SizeType>(value.size()), allocator);
    }
    static std::string Text(const std::string& value) { return "\"" + value + "\""; }
};

// Element vectors: written as an array of the elements; lists read them with their own rules.
template <class E>
struct JsonTraits<std::vector<E>> {
    static bool Accepts(const JsonValue& value) { return value.IsArray(); }
    static std::vector<E> Read(const JsonValue&) { return {}; }
    static JsonValue Write(const std::vector<E>& elements, JsonAllocator& allocator) {
        JsonValue array(rapidjson::kArrayType);
        array.Reserve(static_cast<rapidjson::SizeType>(elements.size()), allocator);
        for (const E& element : elements) {
            array.PushBack(element.ToJson(allocator), allocator);
        }
        return array;
    }
    static std::string Text(const std::vector<E>& elements) { return std::to_string(elements.size()) + " elements"; }
};

}  // namespace Core::Config
