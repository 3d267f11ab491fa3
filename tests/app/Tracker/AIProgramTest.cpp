// The AI road at work in the running program: build/bin/Corvane in Games mode with game-event
// detection on, against the bridge simulator (see ProgramRig). The program reads its model from
// "<resource folder>/model" beside its executable, so the test runs a link of the program from a
// folder of its own, next to the generated detector enciphered as the build expects it.

#include "Source/Tracker/AIModelSettings.h"
#include "AIModelTestFiles.h"
#include "common/program/ProgramRigTest.h"
#include "common/qt/EventLoop.h"

#include <gtest/gtest.h>

#include <mbedtls/aes.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

using namespace std::chrono_literals;
using namespace corvane::test;

bool IsSyncing(const ProgramStatus& status) { return status.state == "syncing"; }
bool IsIdle(const ProgramStatus& status) { return status.state == "bridge_connected"; }

// The plain model, padded to whole cipher blocks with a documentation field (ignored by the
// reader), so that the whole deciphered file is the model: the build gives no plain length.
std::vector<uint8_t> PaddedModel(std::vector<uint8_t> model) {
    constexpr uint8_t kDocStringTag = (6 << 3) | 2;
    const size_t fill = (16 - (model.size() + 2) % 16) % 16;
    model.push_back(kDocStringTag);
    model.push_back(static_cast<uint8_t>(fill));
    model.insert(model.end(), fill, ' ');
    return model;
}

std::vector<uint8_t> Encipher(const std::vector<uint8_t>& plain, const Corvane::AIModelSettings& settings) {
    std::vector<uint8_t> enciphered(plain.size());
    auto iv = settings.iv;
    mbedtls_aes_context context;
    mbedtls_aes_init(&context);
    mbedtls_aes_setkey_enc(&context, settings.key.data(), 256);
    mbedtls_aes_crypt_cbc(&context, MBEDTLS_AES_ENCRYPT, plain.size(), iv.data(), plain.data(), enciphered.data());
    mbedtls_aes_free(&context);
    return enciphered;
}

// The program's threads named `name`.
std::set<std::string> ThreadsNamed(pid_t pid, const std::string& name) {
    std::set<std::string> threads;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream comm(entry.path() / "comm");
        std::string text;
        std::getline(comm, text);
        if (text == name) threads.insert(entry.path().filename());
    }
    return threads;
}

class AIProgramTest : public ProgramRigTest {
protected:
    bool RunsUnderThreadSanitizer() const override { return true; }

    void SetUp() override {
        ProgramRigTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const auto settings = Corvane::AIModelSettings::FromBuild();
        if (settings.plainLength != 0) {
            GTEST_SKIP() << "this build gives the model a plain length of its own";
        }
        // The program and its resources: <scratch>/bin/Corvane and <scratch>/share/Corvane/model.
        const std::filesystem::path bin = scratch / "bin";
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(scratch / "share/Corvane");
        std::error_code error;
        std::filesystem::create_hard_link(ProgramBinary(), bin / "Corvane", error);
        if (error) {
            std::filesystem::copy_file(ProgramBinary(), bin / "Corvane");
        }
        const auto model = Encipher(PaddedModel(ReadBytes(AIModelPath("detector_64.onnx"))), settings);
        std::ofstream(scratch / "share/Corvane/model", std::ios::binary)
            .write(reinterpret_cast<const char*>(model.data()), static_cast<std::streamsize>(model.size()));
    }

    // Games mode with detection on, and what `configure` changes.
    void EditConfiguration(rapidjson::Document& config) override {
        config["Core"]["AppMode"]["Default"].SetString("Games", config.GetAllocator());
        config["App"]["AI"]["DetectGameEventsEnabled"].SetBool(true);
        if (configure) configure(config);
    }

    void StartTheProgram() {
        ASSERT_TRUE(StartProgram({}, scratch / "bin/Corvane"));
        ASSERT_TRUE(Connect(client)) << ProgramOutput();
        ASSERT_TRUE(WaitForStatus(client, next, IsIdle)) << ProgramOutput();
        // The detector is loaded on the executor's worker.
        ASSERT_TRUE(WaitForLog("[AIContentTracker.Init] Loading", 30s)) << ProgramOutput();
        TestQt::RunEventsUntil([] { return false; }, 1s);
        ASSERT_EQ(ProgramLog().find("[AIContentTracker.Init] Model data is null!"), std::string::npos);
        ASSERT_EQ(ProgramLog().find("[AIContentTracker.Init] Can't initialize inference engine!"), std::string::npos);
    }

    void StartSync() {
        client.Send(R"({"command":"start_sync","data":{"mode":"games"}})");
        ASSERT_TRUE(WaitForStatus(client, next, IsSyncing)) << ProgramOutput();
    }

    std::function<void(rapidjson::Document&)> configure;
    RemoteClient client;
    size_t next = 0;
};

TEST_F(AIProgramTest, StoppingSyncStopsTheExplosionWorker) {
    ASSERT_NO_FATAL_FAILURE(StartTheProgram());
    const pid_t pid = program.Pid();
    EXPECT_TRUE(ThreadsNamed(pid, "AIExplosion").empty());

    // Detection results arrive and the effect's worker animates its areas.
    ASSERT_NO_FATAL_FAILURE(StartSync());
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return !ThreadsNamed(pid, "AIExplosion").empty(); }, 30s))
        << ProgramOutput();

    client.Send(R"({"command":"stop_sync"})");
    ASSERT_TRUE(WaitForStatus(client, next, IsIdle)) << ProgramOutput();
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return ThreadsNamed(pid, "AIExplosion").empty(); }, 10s));
    // And it stays stopped while no sync runs.
    TestQt::RunEventsUntil([] { return false; }, 2s);
    EXPECT_TRUE(ThreadsNamed(pid, "AIExplosion").empty());

    // The next session's results start it again.
    ASSERT_NO_FATAL_FAILURE(StartSync());
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return !ThreadsNamed(pid, "AIExplosion").empty(); }, 30s));
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

TEST_F(AIProgramTest, TwoDisplaysRaiseTheWarningAndSwitchToTheDefaultDisplay) {
    // Every display is captured: no automatic display and no preferred one.
    ASSERT_TRUE(display.setMonitors({{"LEFT", 0, 0, 1280, 1080}, {"RIGHT", 1280, 0, 640, 1080}}));
    configure = [](rapidjson::Document& config) {
        config["Core"]["AutomaticDisplay"].SetBool(false);
        config["App"]["PreferredMonitor"].SetArray();
    };
    ASSERT_NO_FATAL_FAILURE(StartTheProgram());
    ASSERT_NO_FATAL_FAILURE(StartSync());

    const std::string warning =
        "Switching to default display because AI-enhanced light effects only work when you sync with a single "
        "display.";
    EXPECT_TRUE(WaitForLog(warning, 30s)) << ProgramOutput();
    EXPECT_TRUE(TestQt::RunEventsUntil(
        [&] {
            rapidjson::Document config;
            config.Parse(ScratchFolder::read(scratch / "data/Corvane/config.json").c_str());
            return config.IsObject() && config["Core"]["AutomaticDisplay"].GetBool();
        },
        10s))
        << ProgramOutput();
    // One switch, one line: the frame sets that arrive before it takes effect repeat the request.
    TestQt::RunEventsUntil([] { return false; }, 2s);
    const std::string log = ProgramLog();
    size_t lines = 0;
    for (size_t at = log.find(warning); at != std::string::npos; at = log.find(warning, at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << ProgramOutput();
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

}  // namespace
