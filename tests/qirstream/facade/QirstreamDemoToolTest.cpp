// The demo program end to end against the bridge simulator: pairing by push-link, streaming an
// effect the simulator can decode, reconnecting with the stored key, and its argument checks.

#include "common/sim/BridgeSimProcess.h"
#include "common/sim/ChildProcess.h"
#include "common/wait/SanitizerPace.h"
#include "qirstream/effects/Action.h"
#include "qirstream/effects/AreaEffect.h"
#include "qirstream/effects/LightScript.h"
#include "qirstream/model/Area.h"
#include "qirstream/model/Color.h"
#include "support/json/JSONNode.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using corvane::test::BridgeSimProcess;
using support::JSONNode;

constexpr const char* BridgeId = "a1b2c3fffe123456";
constexpr const char* Fixture = "two-free-areas.json";

struct ToolRun {
    int exitCode = -1;
    std::string output;  // standard output and error together
};

std::string DemoBinary()
{
    return std::string(CORVANE_BINARY_DIR) + "/bin/qirstream-demo";
}

std::string Quote(const std::string& text)
{
    return "'" + text + "'";
}

ToolRun RunCommand(const std::string& command)
{
    ToolRun run;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[4096];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) {
        run.output.append(buffer, read);
    }
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// One decoded stream message as the simulator logged it: the colour of each channel.
struct Frame {
    bool accepted = false;
    std::string area;
    std::vector<std::array<unsigned, 3>> channels;
};

// The sweep paints its band in (0, 0.6, 1.0) over black: a channel is either lit in that colour
// or dark, never anything else.
enum class Shade { Dark, Lit, Other };

Shade ShadeOf(const std::array<unsigned, 3>& rgb)
{
    if (rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0) {
        return Shade::Dark;
    }
    const bool lit = rgb[0] < 700 && rgb[1] > 0.55 * 65535 && rgb[1] < 0.65 * 65535 && rgb[2] > 0.98 * 65535;
    return lit ? Shade::Lit : Shade::Other;
}

class QirstreamDemoToolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pki = corvane::test::bridge_sim_pki(BridgeId);
        sim = new BridgeSimProcess(corvane::test::bridge_sim_binary(), pki,
            {"--fixture", corvane::test::bridge_sim_fixture(Fixture)}, BridgeSimProcess::Dtls::on);
    }
    static void TearDownTestSuite()
    {
        delete sim;
        sim = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(sim->started()) << sim->output();
        ASSERT_EQ(sim->control("POST", "/control/reset").status, 200);
        char pattern[] = "/tmp/corvane-demo-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::system(("rm -rf " + Quote(folder)).c_str()); }

    std::string DemoCommand(const std::string& extra) const
    {
        return DemoBinary() + " --ip 127.0.0.1:" + std::to_string(sim->port("https")) +
               " --stream-port " + std::to_string(sim->port("dtls")) + " --root " + Quote(pki + "/roots.pem") +
               " --data " + Quote(folder) + " --link-timeout 20 " + extra;
    }

    // Runs the demo; while it runs, presses the link button as soon as the demo asks the bridge
    // for a registration, as a user would when told to. The user waits as long as the demo does:
    // under a sanitizer and a loaded machine the first registration may come late, and a user who
    // gave up earlier would leave the demo waiting out its link time-out.
    ToolRun RunDemoPressingTheButton(const std::string& extra) const
    {
        std::atomic<bool> done{false};
        std::thread user([&] {
            while (!done) {
                if (RegistrationRequested()) {
                    sim->control("POST", "/control/linkbutton", "{}");
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        ToolRun run = RunCommand(DemoCommand(extra));
        done = true;
        user.join();
        return run;
    }

    static bool RegistrationRequested()
    {
        const JSONNode log = JSONNode::parse(sim->control("GET", "/control/requests").body);
        for (const auto& request : log) {
            const std::string target = request.get("target").as_string();
            if (request.get("method").as_string() == "POST" && target.rfind("/api", 0) == 0) {
                return true;
            }
        }
        return false;
    }

    static std::vector<Frame> ReceivedFrames()
    {
        std::vector<Frame> frames;
        const JSONNode log = JSONNode::parse(sim->control("GET", "/control/frames").body);
        for (const auto& entry : log) {
            Frame frame;
            frame.accepted = entry.get("accepted").as_bool();
            frame.area = entry.get("area").as_string();
            for (const auto& channel : entry.get("channels")) {
                frame.channels.push_back({static_cast<unsigned>(channel.get("r").as_int()),
                    static_cast<unsigned>(channel.get("g").as_int()),
                    static_cast<unsigned>(channel.get("b").as_int())});
            }
            frames.push_back(frame);
        }
        return frames;
    }

    static std::size_t ApplicationCount()
    {
        return JSONNode::parse(sim->control("GET", "/control/state").body).get("applications").size();
    }

    static bool AnyAreaActive()
    {
        const JSONNode state = JSONNode::parse(sim->control("GET", "/control/state").body);
        for (const auto& area : state.get("areas")) {
            if (area.get("active").as_bool()) {
                return true;
            }
        }
        return false;
    }

    // The streamed seconds that the demo's summary reports ("frames sent: N in S s").
    static double StreamedSeconds(const std::string& output)
    {
        const std::size_t at = output.find(" in ", output.find("frames sent: "));
        return at == std::string::npos ? 0.0 : std::atof(output.c_str() + at + 4);
    }

    static std::string pki;
    static BridgeSimProcess* sim;
    std::string folder;
};

std::string QirstreamDemoToolTest::pki;
BridgeSimProcess* QirstreamDemoToolTest::sim = nullptr;

TEST_F(QirstreamDemoToolTest, PairsStreamsTheSweepAndReconnectsWithTheStoredKey)
{
    const std::size_t applicationsBefore = ApplicationCount();
    const ToolRun first = RunDemoPressingTheButton("--effect area-sweep --seconds 3");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_TRUE(Contains(first.output, "REQUEST_TYPE_CONNECT_IP: ID_PRESS_PUSH_LINK")) << first.output;
    EXPECT_TRUE(Contains(first.output, "REQUEST_TYPE_ACTIVATE: ID_FINISH_ACTIVATING_ACTIVE")) << first.output;
    EXPECT_TRUE(Contains(first.output, "area: TV area")) << first.output;
    EXPECT_EQ(ApplicationCount(), applicationsBefore + 1);
    EXPECT_FALSE(AnyAreaActive()) << "the demo left the area streaming";

    // About 50 frames a second, each one the sweep's colour or dark on the two lamps of the area,
    // the band passing the left lamp and the right lamp in turn.
    const std::vector<Frame> frames = ReceivedFrames();
    const double seconds = StreamedSeconds(first.output);
    ASSERT_GT(seconds, 2.5) << first.output;
    std::size_t accepted = 0;
    std::vector<int> litSides;  // 0 left, 1 right, in the order the band lit them
    for (const Frame& frame : frames) {
        if (!frame.accepted) {
            continue;
        }
        ++accepted;
        ASSERT_EQ(frame.channels.size(), 2u);
        const Shade left = ShadeOf(frame.channels[0]);
        const Shade right = ShadeOf(frame.channels[1]);
        ASSERT_NE(left, Shade::Other) << frame.channels[0][0] << " " << frame.channels[0][1];
        ASSERT_NE(right, Shade::Other) << frame.channels[1][0] << " " << frame.channels[1][1];
        ASSERT_FALSE(left == Shade::Lit && right == Shade::Lit) << "the band is narrower than the lamps' distance";
        const int side = left == Shade::Lit ? 0 : right == Shade::Lit ? 1 : -1;
        if (side >= 0 && (litSides.empty() || litSides.back() != side)) {
            litSides.push_back(side);
        }
    }
    const double rate = static_cast<double>(accepted) / seconds;
    EXPECT_GT(rate, 35.0);
    EXPECT_LT(rate, 55.0);
    // A pass takes two seconds, so three seconds show both lamps lit, one after the other.
    ASSERT_GE(litSides.size(), 2u);
    for (std::size_t i = 1; i < litSides.size(); ++i) {
        EXPECT_NE(litSides[i], litSides[i - 1]);
    }

    // The keys the first run stored are never printed.
    const JSONNode stored = JSONNode::parse(ReadFile(folder + "/bridge.json"));
    const std::string user = stored.get("Bridges").at(0).get("User").as_string();
    const std::string clientKey = stored.get("Bridges").at(0).get("ClientKey").as_string();
    ASSERT_FALSE(user.empty());
    ASSERT_FALSE(clientKey.empty());
    EXPECT_FALSE(Contains(first.output, user));
    EXPECT_FALSE(Contains(first.output, clientKey));

    // The second run finds the bridge in the data folder: no push-link, no new registration.
    ASSERT_EQ(sim->control("DELETE", "/control/frames").status, 200);
    const ToolRun second = RunCommand(DemoCommand("--effect explosion --seconds 1"));
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_FALSE(Contains(second.output, "ID_PRESS_PUSH_LINK")) << second.output;
    EXPECT_TRUE(Contains(second.output, "REQUEST_TYPE_ACTIVATE: ID_FINISH_ACTIVATING_ACTIVE")) << second.output;
    EXPECT_EQ(ApplicationCount(), applicationsBefore + 1);
    EXPECT_FALSE(Contains(second.output, user));
    EXPECT_FALSE(Contains(second.output, clientKey));
    const std::vector<Frame> again = ReceivedFrames();
    EXPECT_GT(std::count_if(again.begin(), again.end(), [](const Frame& f) { return f.accepted; }), 25);
    EXPECT_FALSE(AnyAreaActive());
}

// A bridge paired by qir-pair is the same bridge to the demo, whichever way its address is
// written: the demo connects with the stored key and registers nothing new.
TEST_F(QirstreamDemoToolTest, UsesABridgePairedByThePairingTool)
{
    const std::string address = "127.0.0.1:" + std::to_string(sim->port("https"));
    const std::size_t applicationsBefore = ApplicationCount();
    ASSERT_EQ(sim->control("POST", "/control/linkbutton", "{}").status, 200);
    const ToolRun paired = RunCommand(std::string(CORVANE_BINARY_DIR) + "/bin/qir-pair --ip " + address +
        " --data " + Quote(folder) + " --root " + Quote(pki + "/roots.pem") + " --timeout 20");
    ASSERT_EQ(paired.exitCode, 0) << paired.output;
    ASSERT_EQ(ApplicationCount(), applicationsBefore + 1);

    const ToolRun run = RunCommand(DemoCommand("--effect explosion --seconds 1"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(Contains(run.output, "ID_PRESS_PUSH_LINK")) << run.output;
    EXPECT_FALSE(Contains(run.output, "REQUEST_TYPE_CONNECT_IP")) << run.output;
    EXPECT_TRUE(Contains(run.output, "REQUEST_TYPE_ACTIVATE: ID_FINISH_ACTIVATING_ACTIVE")) << run.output;
    EXPECT_EQ(ApplicationCount(), applicationsBefore + 1);
}

// A bridge that never answers the activation: the demo gives the activation up, aborts and shuts
// the session down, and neither waits for the held request: the demo ends within seconds.
TEST_F(QirstreamDemoToolTest, AStalledActivationEndsTheDemoWithinSeconds)
{
    ASSERT_EQ(sim->control("POST", "/control/linkbutton", "{}").status, 200);
    const ToolRun paired = RunCommand(std::string(CORVANE_BINARY_DIR) + "/bin/qir-pair --ip 127.0.0.1:" +
        std::to_string(sim->port("https")) + " --data " + Quote(folder) + " --root " + Quote(pki + "/roots.pem") +
        " --timeout 20");
    ASSERT_EQ(paired.exitCode, 0) << paired.output;
    ASSERT_EQ(sim->control("POST", "/control/faults",
                  R"({"method":"PUT","path":"/vorn/v2/resource/entertainment_configuration/*","action":"hang"})")
                  .status,
        200);

    corvane::test::ChildProcess demo;
    ASSERT_TRUE(demo.start({"/bin/sh", "-c", DemoCommand("--effect explosion --seconds 1")}));
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(demo.wait_for_output("the entertainment area could not be activated", std::chrono::seconds(60)))
        << demo.output();
    const auto aborted = std::chrono::steady_clock::now();
    const int exitCode = demo.finish(std::chrono::seconds(10) * corvane::test::kSanitizerWaitFactor);
    const auto msSince = [](std::chrono::steady_clock::time_point from) {
        return static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from).count());
    };
    std::printf("the demo %s %lld ms after it gave the activation up (%lld ms after its start)\n",
        exitCode == -1 ? "still ran" : "ended", msSince(aborted), msSince(started));
    ASSERT_NE(exitCode, -1) << "the abort waits for the bridge\n" << demo.output();
    EXPECT_EQ(exitCode, 1) << demo.output();
}

TEST_F(QirstreamDemoToolTest, AnAreaNameTheBridgeDoesNotHaveIsABadArgument)
{
    const ToolRun run = RunDemoPressingTheButton("--area 'Garden area' --seconds 1");
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_TRUE(Contains(run.output, "no entertainment area named 'Garden area' (areas: TV area, Study area)"))
        << run.output;
    EXPECT_TRUE(ReceivedFrames().empty());
}

// A two-second script: red on the left half for its first second, green on the right half for
// its second.
std::string WriteAlternatingScript(const std::string& folder)
{
    using namespace qirstream;
    auto script = std::make_shared<LightScript>("alternate", 2000);
    const auto addHalf = [&](const char* name, const Area& half, const Color& color, int64_t start) {
        auto effect = std::make_shared<AreaEffect>(name, 0, false);
        effect->SetArea(half);
        effect->SetFixedColor(color);
        effect->SetFixedOpacity(1.0);
        script->AddAction(std::make_shared<Action>(name, 0, effect, start, start + 1000));
    };
    addHalf("left", Area::LeftHalf, Color(1.0, 0.0, 0.0), 0);
    addHalf("right", Area::RightHalf, Color(0.0, 1.0, 0.0), 1000);
    JSONNode node = JSONNode::make_object();
    script->Serialize(&node);
    const std::string path = folder + "/alternate.json";
    std::ofstream(path) << node.write();
    return path;
}

TEST_F(QirstreamDemoToolTest, PlaysALightScriptFromAFile)
{
    const std::string script = WriteAlternatingScript(folder);
    const ToolRun run = RunDemoPressingTheButton("--effect script " + Quote(script) + " --seconds 3");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // Frames show the left lamp red with the right one dark, or the right lamp green with the left
    // one dark, both within three seconds.
    bool leftRed = false;
    bool rightGreen = false;
    for (const Frame& frame : ReceivedFrames()) {
        if (!frame.accepted || frame.channels.size() != 2) {
            continue;
        }
        const auto& left = frame.channels[0];
        const auto& right = frame.channels[1];
        leftRed = leftRed || (left[0] > 60000 && left[1] == 0 && left[2] == 0 && right == std::array<unsigned, 3>{});
        rightGreen = rightGreen || (right[1] > 60000 && right[0] == 0 && right[2] == 0 &&
                                     left == std::array<unsigned, 3>{});
    }
    EXPECT_TRUE(leftRed) << run.output;
    EXPECT_TRUE(rightGreen) << run.output;
}

TEST(QirstreamDemoArguments, BadArgumentsAreRefusedWithExitCodeTwo)
{
    struct Case {
        std::string arguments;
        std::string message;
        bool usage = true;  // a command line that does not parse also gets the usage text
    };
    const std::string data = " --data /tmp";
    char notAScript[] = "/tmp/corvane-demo-script-XXXXXX";
    const int fd = ::mkstemp(notAScript);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "{\"type\":\"qirstream.Color\"}", 26), 26);
    ::close(fd);
    const std::vector<Case> cases = {
        {"--data /tmp", "--ip is required"},
        {"--ip 127.0.0.1", "--data is required"},
        {"--ip 127.0.0.1 --data /nonexistent/corvane-demo", "does not exist"},
        {"--ip 127.0.0.1" + data + " --effect sparkle", "unknown effect 'sparkle'"},
        {"--ip 127.0.0.1" + data + " --effect script", "--effect script needs a light script file"},
        {"--ip 127.0.0.1" + data + " --effect script /nonexistent/show.json", "is not a readable file"},
        {"--ip 127.0.0.1" + data + " --seconds 0", "--seconds expects"},
        {"--ip 127.0.0.1" + data + " --seconds 10x", "--seconds expects"},
        {"--ip 127.0.0.1" + data + " --stream-port 70000", "--stream-port expects"},
        {"--ip 127.0.0.1" + data + " --root /nonexistent/roots.pem", "is not a readable file"},
        {"--ip 127.0.0.1" + data + " --colour red", "unknown option --colour"},
        {"--ip", "option --ip needs a value"},
        {"--ip bridge.local" + data, "--ip expects an IP address with an optional port, got 'bridge.local'"},
        {"--ip 0.0.0.0" + data, "--ip expects the address of one host, got '0.0.0.0'"},
        {"--ip 255.255.255.255:443" + data, "--ip expects the address of one host, got '255.255.255.255:443'"},
        {"--ip 127.0.0.1" + data + " --link-timeout 0", "--link-timeout expects"},
        {"--ip 127.0.0.1" + data + " --area", "option --area needs a value"},
        // The other bridge tools' --timeout and --storage-key are not the demo's.
        {"--ip 127.0.0.1" + data + " --timeout 5", "unknown option --timeout"},
        {"--ip 127.0.0.1" + data + " --storage-key secret", "unknown option --storage-key"},
        {"--ip 127.0.0.1" + data + " --effect script " + notAScript, "holds no light script", false},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunCommand(DemoBinary() + " " + c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments << "\n" << run.output;
        EXPECT_TRUE(Contains(run.output, c.message)) << c.arguments << "\n" << run.output;
        EXPECT_EQ(Contains(run.output, "usage: qirstream-demo"), c.usage) << c.arguments;
    }
    std::remove(notAScript);
}

}  // namespace
