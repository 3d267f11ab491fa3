// A quit signal in the first moments of a start: build/bin/Corvane gets SIGTERM (or SIGHUP, SIGINT)
// at one of its early points, seen from outside (its log begun, its first thread started), long
// before its windows exist, or a little after, when the start has gone further. Each time it ends as
// after a quit (exit code 0, no crash report), not by the signal, and it has claimed nothing at the
// bridge simulator.

#include "common/program/ProgramRigTest.h"
#include "common/wait/Eventually.h"
#include "common/wait/SanitizerPace.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <csignal>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

enum class EarlyPoint { LogBegun, FirstThread };

struct EarlyQuit {
    std::string name;
    EarlyPoint point;
    std::chrono::milliseconds after;  // the signal comes this long after the point
    int signalNumber;
};

void PrintTo(const EarlyQuit& quit, std::ostream* out) {
    *out << quit.name;
}

class QuitAtStartProgramTest : public ProgramWithoutBusesTest, public ::testing::WithParamInterface<EarlyQuit> {
protected:
    bool Reached(EarlyPoint point) const {
        if (point == EarlyPoint::LogBegun) return std::filesystem::exists(DataFile("log.txt"));
        std::error_code error;
        const std::filesystem::directory_iterator tasks("/proc/" + std::to_string(program.Pid()) + "/task", error);
        return !error && std::distance(tasks, std::filesystem::directory_iterator()) > 1;
    }

    // The requests that start or stop an entertainment area.
    size_t AreaWrites() const {
        rapidjson::Document requests;
        requests.Parse(SimulatorControl("GET", "/control/requests").body.c_str());
        size_t count = 0;
        if (requests.HasParseError() || !requests.IsArray()) return count;
        for (const auto& request : requests.GetArray()) {
            count += request["method"] == "PUT" &&
                     std::string(request["path"].GetString()).find("entertainment_configuration") != std::string::npos;
        }
        return count;
    }
};

TEST_P(QuitAtStartProgramTest, EndsAsAQuitAndClaimsNothing) {
    const EarlyQuit& quit = GetParam();
    ASSERT_TRUE(StartProgram()) << ProgramOutput();
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(Eventually([&] { return Reached(quit.point) || !program.Running(); }, 30s * kSanitizerWaitFactor, 1ms))
        << ProgramOutput();
    ASSERT_TRUE(program.Running()) << ProgramOutput();
    std::this_thread::sleep_for(quit.after);  // the moment of the signal, not a wait for a state
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(program.Pid(), quit.signalNumber), 0);
    std::printf("signal %d sent %lld ms after the start\n", quit.signalNumber,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(sent - started).count()));

    const auto exitCode = program.WaitForExit(30s * kSanitizerWaitFactor);
    ASSERT_TRUE(exitCode.has_value()) << "the program did not end\n" << ProgramOutput();
    EXPECT_EQ(*exitCode, 0) << ProgramOutput();
    EXPECT_FALSE(std::filesystem::exists(DataFile("crash"))) << ProgramOutput();
    EXPECT_EQ(AreaWrites(), 0u) << ProgramOutput();
    EXPECT_EQ(SimulatorControl("GET", "/control/state").body.find(R"("active":true)"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    EarlyPoints, QuitAtStartProgramTest,
    ::testing::Values(EarlyQuit{"TerminateAsItsLogBegins", EarlyPoint::LogBegun, 0ms, SIGTERM},
                      EarlyQuit{"HangUpAsItsLogBegins", EarlyPoint::LogBegun, 0ms, SIGHUP},
                      EarlyQuit{"InterruptAsItsLogBegins", EarlyPoint::LogBegun, 0ms, SIGINT},
                      EarlyQuit{"TerminateAsItsFirstThreadStarts", EarlyPoint::FirstThread, 0ms, SIGTERM},
                      EarlyQuit{"Terminate100msAfterItsLogBegan", EarlyPoint::LogBegun, 100ms, SIGTERM},
                      EarlyQuit{"Terminate300msAfterItsLogBegan", EarlyPoint::LogBegun, 300ms, SIGTERM}),
    [](const ::testing::TestParamInfo<EarlyQuit>& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::test
