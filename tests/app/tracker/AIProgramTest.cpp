// The AI road at work in the running program: build/bin/Corvane in Games mode with game-event
// detection on, against the bridge simulator (see ProgramRig). The program reads its model from
// "<resource folder>/model" beside its executable, so the test runs a link of the program from a
// folder of its own, next to the generated detector enciphered as the build expects it.

#include "Source/Tracker/AIModelSettings.h"
#include "app/common/ProgramRig.h"
#include "app/tracker/AIModelTestFiles.h"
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

class AIProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "the whole program is not run under the thread sanitizer";
#endif
        const auto settings = Corvane::AIModelSettings::FromBuild();
        if (settings.plainLength != 0) {
            GTEST_SKIP() << "this build gives the model a plain length of its own";
        }
        // The program and its resources: <scratch>/bin/Corvane and <scratch>/share/Corvane/model.
        const std::filesystem::path bin = rig.scratch / "bin";
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(rig.scratch / "share/Corvane");
        std::error_code error;
        std::filesystem::create_hard_link(std::string(CORVANE_BINARY_DIR) + "/bin/Corvane", bin / "Corvane", error);
        if (error) {
            std::filesystem::copy_file(std::string(CORVANE_BINARY_DIR) + "/bin/Corvane", bin / "Corvane");
        }
        const auto model = Encipher(PaddedModel(corvane::test::ReadBytes(corvane::test::AIModelPath("detector_64.onnx"))),
                                    settings);
        std::ofstream(rig.scratch / "share/Corvane/model", std::ios::binary)
            .write(reinterpret_cast<const char*>(model.data()), static_cast<std::streamsize>(model.size()));
    }

    // Games mode with detection on; `configure` changes more.
    void StartProgram(const std::function<void(rapidjson::Document&)>& configure = {},
                      std::vector<XvfbDisplay::Monitor> monitors = {}) {
        ProgramRig::Options options;
        options.monitors = std::move(monitors);
        options.binary = rig.scratch / "bin/Corvane";
        options.configure = [configure](rapidjson::Document& config) {
            config["Core"]["AppMode"]["Default"].SetString("Games", config.GetAllocator());
            config["App"]["AI"]["DetectGameEventsEnabled"].SetBool(true);
            if (configure) configure(config);
        };
        std::string error;
        ASSERT_TRUE(rig.Start(options, error)) << error;
        ASSERT_TRUE(rig.Connect(client)) << rig.Output();
        ASSERT_TRUE(rig.WaitForStatus(client, next, IsIdle)) << rig.Output();
        // The detector is loaded on the executor's worker.
        ASSERT_TRUE(TestQt::RunEventsUntil(
            [&] { return rig.Output().find("[AIContentTracker.Init] Loading") != std::string::npos; }, 30s))
            << rig.Output();
        TestQt::RunEventsUntil([] { return false; }, 1s);
        ASSERT_EQ(rig.Output().find("[AIContentTracker.Init] Model data is null!"), std::string::npos);
        ASSERT_EQ(rig.Output().find("[AIContentTracker.Init] Can't initialize inference engine!"), std::string::npos);
    }

    void StartSync() {
        client.Send(R"({"command":"start_sync","data":{"mode":"games"}})");
        ASSERT_TRUE(rig.WaitForStatus(client, next, IsSyncing)) << rig.Output();
    }

    ProgramRig rig;
    ControlClient client;
    size_t next = 0;
};

TEST_F(AIProgramTest, StoppingSyncStopsTheExplosionWorker) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const pid_t pid = rig.program.Pid();
    EXPECT_TRUE(ThreadsNamed(pid, "AIExplosion").empty());

    // Detection results arrive and the effect's worker animates its areas.
    ASSERT_NO_FATAL_FAILURE(StartSync());
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return !ThreadsNamed(pid, "AIExplosion").empty(); }, 30s))
        << rig.Output();

    client.Send(R"({"command":"stop_sync"})");
    ASSERT_TRUE(rig.WaitForStatus(client, next, IsIdle)) << rig.Output();
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return ThreadsNamed(pid, "AIExplosion").empty(); }, 10s));
    // And it stays stopped while no sync runs.
    TestQt::RunEventsUntil([] { return false; }, 2s);
    EXPECT_TRUE(ThreadsNamed(pid, "AIExplosion").empty());

    // The next session's results start it again.
    ASSERT_NO_FATAL_FAILURE(StartSync());
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return !ThreadsNamed(pid, "AIExplosion").empty(); }, 30s));
    EXPECT_EQ(rig.Stop(), 0) << rig.Output();
}

TEST_F(AIProgramTest, TwoDisplaysRaiseTheWarningAndSwitchToTheDefaultDisplay) {
    // Every display is captured: no automatic display and no preferred one.
    ASSERT_NO_FATAL_FAILURE(StartProgram(
        [](rapidjson::Document& config) {
            config["Core"]["AutomaticDisplay"].SetBool(false);
            config["App"]["PreferredMonitor"].SetArray();
        },
        {{"LEFT", 0, 0, 1280, 1080}, {"RIGHT", 1280, 0, 640, 1080}}));
    ASSERT_NO_FATAL_FAILURE(StartSync());

    EXPECT_TRUE(TestQt::RunEventsUntil(
        [&] {
            return rig.Output().find("Switching to default display because AI-enhanced light effects only work when "
                                     "you sync with a single display.") != std::string::npos;
        },
        30s))
        << rig.Output();
    EXPECT_TRUE(TestQt::RunEventsUntil(
        [&] {
            const auto config = rig.SavedConfiguration();
            return config.IsObject() && config["Core"]["AutomaticDisplay"].GetBool();
        },
        10s))
        << rig.Output();
    EXPECT_EQ(rig.Stop(), 0) << rig.Output();
}

}  // namespace
