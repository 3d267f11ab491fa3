#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "common/files/ScratchFolder.h"

#include "Source/Config/ConfigJsonWriter.h"
#include "Source/Config/ConfigPlatform.h"
#include "Source/Config/Field.h"

namespace corvane::test {

inline Core::Config::JsonDocument Json(const std::string& text) {
    Core::Config::JsonDocument document;
    document.Parse(text.c_str());
    EXPECT_FALSE(document.HasParseError()) << text;
    return document;
}

// Reads `json` into the field as a file of `fileVersion` read by `programVersion` would.
inline void ReadInto(Core::Config::Field& field, const std::string& json, const std::string& fileVersion = "",
                     const std::string& programVersion = "") {
    const Core::Config::JsonDocument document = Json(json);
    field.FromJson(document, document, fileVersion, programVersion);
}

inline std::string TextOf(const Core::Config::Field& field) {
    Core::Config::JsonDocument document;
    return Corvane::Config::PrettyJsonText(field.ToJson(document.GetAllocator()));
}

// Compact JSON of a field (no blanks), for short expectations.
inline std::string CompactTextOf(const Core::Config::Field& field) {
    std::string text = TextOf(field);
    std::string compact;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' && (i == 0 || text[i - 1] != '\\')) {
            inString = !inString;
        }
        if (inString || (c != ' ' && c != '\n')) {
            compact += c;
        }
    }
    return compact;
}

// Every message the configuration logs while the object lives.
class ConfigLogLines {
public:
    ConfigLogLines() {
        Corvane::Config::Platform::SetLogObserver([this](const std::string& line) { lines.push_back(line); });
    }
    ~ConfigLogLines() { Corvane::Config::Platform::SetLogObserver(nullptr); }
    ConfigLogLines(const ConfigLogLines&) = delete;
    ConfigLogLines& operator=(const ConfigLogLines&) = delete;

    size_t CountStartingWith(const std::string& prefix) const {
        size_t count = 0;
        for (const std::string& line : lines) {
            count += line.rfind(prefix, 0) == 0 ? 1 : 0;
        }
        return count;
    }
    size_t CountContaining(const std::string& part) const {
        size_t count = 0;
        for (const std::string& line : lines) {
            count += line.find(part) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    std::vector<std::string> lines;
};

// Starts every test with the process-wide changed flag lowered.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override { Core::Config::ConfigurationChanged = false; }
};

}  // namespace corvane::test
