// A device that floods the model's bounds gets one log line per type and bound each minute, with
// what was left out since the line before; a type's first line comes at once.

#include "common/log/LogSinkCapture.h"

#include "qirstream/retrieval/ResourceLimits.h"
#include "qirstream/retrieval/ResourceShape.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace qirstream {
namespace {

using namespace std::chrono_literals;
using support::JSONNode;

// The lines of the log that tell what a bound left out.
std::vector<std::string> BoundLines(const corvane::test::LogSinkCapture& log) {
    std::vector<std::string> lines;
    for (const std::string& line : log.all()) {
        if (line.find(" left out: ") != std::string::npos || line.find(" dropped: ") != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

void LeaveOutScenes(ResourceLimits& limits, int count) {
    for (int scene = 0; scene < count; ++scene) {
        EXPECT_FALSE(limits.Admit("scene", ResourceLimits::MaxScenes, ResourceLimits::MaxScenes));
    }
}

TEST(ResourceLimitsTest, EachTypeAndBoundGetsALineAMinuteWithTheCountSinceTheLast) {
    corvane::test::LogSinkCapture log;
    ResourceLimits limits;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(limits.Admit("scene", ResourceLimits::MaxScenes - 1, ResourceLimits::MaxScenes));
    LeaveOutScenes(limits, 10);
    limits.ReportLeftOut(start);
    // Within the minute: counted, not written; another type's first line comes at once.
    for (int message = 1; message <= 100; ++message) {
        LeaveOutScenes(limits, 3);
        limits.ReportLeftOut(start + message * 500ms);
    }
    EXPECT_FALSE(limits.Admit("light", ResourceLimits::MaxLights, ResourceLimits::MaxLights));
    limits.ReportLeftOut(start + 51s);
    LeaveOutScenes(limits, 2);
    limits.ReportLeftOut(start + 61s);
    // Nothing new: no line, however long.
    limits.ReportLeftOut(start + 200s);
    LeaveOutScenes(limits, 1);
    limits.ReportLeftOut(start + 230s);
    EXPECT_EQ(BoundLines(log), (std::vector<std::string>{
                                   "10 scene resources left out: the model keeps at most 2048",
                                   "1 light resources left out: the model keeps at most 512",
                                   "302 scene resources left out: the model keeps at most 2048 (in the last 61 s)",
                                   "1 scene resources left out: the model keeps at most 2048 (in the last 169 s)",
                               }));
}

TEST(ResourceLimitsTest, WhatTrimmingLeavesOutIsCountedByKind) {
    corvane::test::LogSinkCapture log;
    ResourceLimits limits;
    const auto list = [](std::size_t entries, const std::string& entry) {
        std::string text;
        for (std::size_t index = 0; index < entries; ++index) {
            text += std::string(index ? "," : "") + entry;
        }
        return "[" + text + "]";
    };
    JSONNode device = JSONNode::parse(R"({"id":"d1","type":"device","services":)" +
                                      list(ResourceShape::MaxServices + 5, R"({"rid":"s","rtype":"light"})") +
                                      R"(,"extra":")" + std::string(ResourceLimits::MaxUnknownMemberBytes, 'x') +
                                      R"(","mode":"n"})");
    ASSERT_TRUE(limits.Trim(device, "device"));
    EXPECT_EQ(device.get("services").size(), ResourceShape::MaxServices);
    // A lamp's lists keep entries by bounds of their own, each counted with its own.
    JSONNode light = JSONNode::parse(
        R"({"id":"l1","type":"light","gradient":{"points":)" +
        list(ResourceShape::MaxGradientPoints + 3, R"({"color":{"xy":{"x":0.1,"y":0.2}}})") +
        R"(},"dynamics":{"status_values":)" + list(ResourceShape::MaxListEntries + 2, R"("none")") + "}}");
    ASSERT_TRUE(limits.Trim(light, "light"));
    EXPECT_EQ(light.get("gradient").get("points").size(), ResourceShape::MaxGradientPoints);
    EXPECT_EQ(light.get("dynamics").get("status_values").size(), ResourceShape::MaxListEntries);
    EXPECT_FALSE(device.contains("extra"));
    EXPECT_FALSE(device.contains("mode"));
    JSONNode huge = JSONNode::parse(R"({"id":"d2","type":"device","metadata":{"name":")" +
                                    std::string(ResourceLimits::MaxResourceBytes, 'n') + R"("}})");
    EXPECT_FALSE(limits.Trim(huge, "device"));
    // A type that no handler reads is left as it is.
    JSONNode button = JSONNode::parse(R"({"id":"b1","type":"button","extra":")" + std::string(2048, 'x') + R"("})");
    EXPECT_TRUE(limits.Trim(button, "button"));
    EXPECT_TRUE(button.contains("extra"));
    limits.ReportLeftOut();
    EXPECT_EQ(BoundLines(log), (std::vector<std::string>{
                                   "1 device resources left out: larger than 65536 bytes",
                                   "1 device members that are not read dropped: larger than 1024 bytes",
                                   "5 device list entries left out: a list keeps at most 32 entries",
                                   "3 light list entries left out: a list keeps at most 8 entries",
                                   "2 light list entries left out: a list keeps at most 128 entries",
                               }));
}

}  // namespace
}  // namespace qirstream
