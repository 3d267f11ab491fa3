#include "tests/common/qt/ProcessOfItsOwn.h"

#include "tests/common/sim/ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace TestQt {

namespace {

// Long enough for the slowest of these tests (the program started, synced and shut down) under
// the sanitizers.
constexpr std::chrono::seconds kChildTimeLimit{300};

std::string CurrentTestFilter() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(test->test_suite_name()) + "." + test->name();
}

void RunCurrentTestInAChildProcess() {
    // Sharding or an output file of the parent's run would make the child run nothing or
    // overwrite the parent's report.
    const std::vector<std::string> argv{"env",
                                        "-u",
                                        "GTEST_SHARD_INDEX",
                                        "-u",
                                        "GTEST_TOTAL_SHARDS",
                                        "-u",
                                        "GTEST_OUTPUT",
                                        std::filesystem::read_symlink("/proc/self/exe").string(),
                                        "--gtest_filter=" + CurrentTestFilter(),
                                        "--gtest_color=no"};
    const auto result = corvane::test::ChildProcess::run(argv, "", kChildTimeLimit);
    if (result.exit_code == 0 && result.output.find("[  SKIPPED ] 1 test") != std::string::npos) {
        GTEST_SKIP() << "skipped in its own process:\n" << result.output;
    }
    EXPECT_EQ(result.exit_code, 0) << "in its own process:\n" << result.output;
    EXPECT_NE(result.output.find("[  PASSED  ] 1 test"), std::string::npos) << "in its own process:\n"
                                                                              << result.output;
}

// Whether the current test has run in its child process; forgotten when the test ends, so that a
// repeated run runs it again.
class ChildRunOfTheCurrentTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override { done = false; }

    bool done = false;
};

}  // namespace

bool RunsAlone() {
    return ::testing::UnitTest::GetInstance()->test_to_run_count() == 1;
}

bool RanInAChildProcess() {
    if (RunsAlone()) {
        return false;
    }
    static ChildRunOfTheCurrentTest* childRun = [] {
        auto* listener = new ChildRunOfTheCurrentTest;
        ::testing::UnitTest::GetInstance()->listeners().Append(listener);
        return listener;
    }();
    if (!childRun->done) {
        childRun->done = true;
        RunCurrentTestInAChildProcess();
    }
    return true;
}

}  // namespace TestQt
