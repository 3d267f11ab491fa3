#include "Source/Config/ConfigJsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Corvane::Config {

namespace {

void AppendExponent(std::string& text, int exponent) {
    if (exponent < 0) {
        text += '-';
        exponent = -exponent;
    }
    text += std::to_string(exponent);
}

}  // namespace

ConfigJsonWriter::ConfigJsonWriter(rapidjson::StringBuffer& buffer)
    : rapidjson::PrettyWriter<rapidjson::StringBuffer>(buffer) {
    SetIndent(' ', 4);
}

std::string ConfigJsonWriter::FormatDouble(double value) {
    if (!std::isfinite(value)) {
        return {};
    }
    if (value == 0.0) {
        return std::signbit(value) ? "-0.0" : "0.0";
    }
    std::string text;
    if (value < 0) {
        text += '-';
        value = -value;
    }
    // Shortest round-trip digits in scientific form: d.ddddde±x.
    char scientific[64];
    const auto result =
        std::to_chars(scientific, scientific + sizeof(scientific), value, std::chars_format::scientific);
    const std::string_view form(scientific, static_cast<size_t>(result.ptr - scientific));
    const size_t e = form.find('e');
    std::string digits(form.substr(0, e));
    if (digits.size() > 1) {
        digits.erase(1, 1);  // the decimal point
    }
    const int exponent = std::atoi(std::string(form.substr(e + 1)).c_str());
    const int length = static_cast<int>(digits.size());
    // The value is 0.digits times 10^kk.
    const int kk = exponent + 1;
    const int k = kk - length;

    if (k >= 0 && kk <= 21) {
        text += digits + std::string(static_cast<size_t>(kk - length), '0') + ".0";
    } else if (kk > 0 && kk <= 21) {
        text += digits.substr(0, static_cast<size_t>(kk)) + "." + digits.substr(static_cast<size_t>(kk));
    } else if (kk > -6 && kk <= 0) {
        text += "0." + std::string(static_cast<size_t>(-kk), '0') + digits;
    } else if (length == 1) {
        text += digits + "e";
        AppendExponent(text, kk - 1);
    } else {
        text += digits.substr(0, 1) + "." + digits.substr(1) + "e";
        AppendExponent(text, kk - 1);
    }
    return text;
}

bool ConfigJsonWriter::Double(double value) {
    const std::string text = FormatDouble(value);
    if (text.empty()) {
        return false;
    }
    PrettyPrefix(rapidjson::kNumberType);
    for (char c : text) {
        os_->Put(c);
    }
    return true;
}

std::string PrettyJsonText(const Core::Config::JsonValue& value) {
    rapidjson::StringBuffer buffer;
    ConfigJsonWriter writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace Corvane::Config
