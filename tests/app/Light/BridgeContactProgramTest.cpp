// However the program's contact with the bridge fails and however the bridge comes back, the first
// contact that succeeds reads the bridge afresh and the program takes its state from that read:
// build/bin/Corvane against the bridge simulator, watched at the simulator, at the remote control
// and in the window (the item-tree probe).
// - The first connect of a start or of a wake meets a bridge that answers 503, is switched off or
//   holds every request without an answer (booting, a half-open connection): once the bridge
//   answers, the program says "connected" within two connection checks (it does not wait for a
//   request it holds, a restart or "Retry Connection", and it does not pair again), and a start
//   streams.
// - The bridge comes back without this computer's key (its list of applications lost): the window
//   says so and leads to the link button; pressed, the program is connected again.
// - The bridge comes back without the streamed area: the window no longer shows the area, and a
//   start's failure on the missing area is shown in the window.

#include "common/program/ProgramRigTest.h"
#include "common/qt/EventLoop.h"
#include "common/walk/ItemTree.h"
#include "common/walk/ProbeClient.h"
#include "common/wait/SanitizerPace.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;
using walk::ItemTree;

constexpr const char* kConnectionCheckPath = "/auth/v1";
constexpr const char* kPushLinkRequestPath = "/api/";

// Whether a shown text of the window holds `needle`.
bool WindowShowsText(const ItemTree& tree, const std::string& needle) {
    return tree.ShowsText(needle);
}

class BridgeContactProgramTest : public ProgramRigTest {
protected:
    BridgeContactProgramTest() : probe(*this) {}

    void EditConfiguration(rapidjson::Document& config) override { config["App"]["ShowSplash"].SetUint(0); }

    // The requests of this method and path the simulator has received, also those it held or refused.
    int RequestsTo(const std::string& method, const std::string& path) const {
        rapidjson::Document requests;
        requests.Parse(SimulatorControl("GET", "/control/requests").body.c_str());
        int count = 0;
        if (requests.HasParseError() || !requests.IsArray())
            return count;
        for (const auto& request : requests.GetArray()) {
            if (request.HasMember("method") && request.HasMember("path") && request["method"] == method.c_str() &&
                request["path"] == path.c_str())
                ++count;
        }
        return count;
    }

    bool AnyRequest() const { return SimulatorControl("GET", "/control/requests").body.find("\"path\"") != std::string::npos; }

    int Applications() const {
        rapidjson::Document state;
        state.Parse(SimulatorControl("GET", "/control/state").body.c_str());
        return state.IsObject() && state.HasMember("applications") ? static_cast<int>(state["applications"].Size())
                                                                    : -1;
    }

    // Starts the program with the probe and waits until it is connected (it pairs on the first start).
    void StartConnected(RemoteClient& client, size_t& next) {
        probe.Attach();
        ASSERT_TRUE(StartProgram()) << ProgramOutput();
        ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();
    }

    // Lets the bridge be away for `outage` (the case itself, not a wait for the program).
    static void Outage(std::chrono::steady_clock::time_point from, std::chrono::milliseconds outage) {
        TestQt::RunEventsUntil([&] { return std::chrono::steady_clock::now() - from >= outage; }, outage);
    }

    // Once the bridge answers again: "connected" within two connection checks, and a start streams.
    void ExpectConnectedAndAStartStreams(RemoteClient& client, size_t& next) {
        const auto back = std::chrono::steady_clock::now();
        const int checksBefore = RequestsTo("GET", kConnectionCheckPath);
        const auto connected = WaitForStatus(client, next, SaysConnected, 90s * kSanitizerWaitFactor);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - back);
        // Each connection check asks for "/auth/v1", and so does the fresh read that follows a check
        // that reached the bridge.
        const int authRequests = RequestsTo("GET", kConnectionCheckPath) - checksBefore;
        std::printf("%s %lld ms and %d requests of %s (the checks' and the read's) after the bridge answered again\n",
                    connected ? "connected" : "still not connected", static_cast<long long>(took.count()),
                    authRequests, kConnectionCheckPath);
        ASSERT_TRUE(connected) << ::testing::PrintToString(client.messages) << "\n" << ProgramOutput();
        // Within two checks of the return: at most two checks and the read.
        EXPECT_LE(authRequests, 3);
        SimulatorControl("DELETE", "/control/frames");
        client.Send(R"({"command":"start_sync","data":{"mode":"video"}})");
        ASSERT_TRUE(WaitForStatus(client, next, SaysSyncing)) << ProgramOutput();
        EXPECT_TRUE(FramesArrive()) << ProgramOutput();
        EXPECT_FALSE(StreamingArea().empty());
    }

    std::optional<ItemTree> LookUntil(const std::function<bool(const ItemTree&)>& holds,
                                      std::chrono::milliseconds timeout) {
        return probe.LookUntil(holds, timeout);
    }

    // The texts the window shows now, a line each (for messages).
    std::string ShownTexts() {
        std::string texts = "the window shows:\n";
        if (const auto tree = probe.Look()) {
            for (const auto& item : tree->items) {
                if (item.shown && item.isText && item.opacity > 0 && !item.text.empty())
                    texts += "  " + item.text + "\n";
            }
        }
        return texts;
    }

    walk::ProbeClient probe;
};

enum class Failure { Answers503, SwitchedOff, HoldsRequests };
enum class Contact { Start, Wake };

struct FailedContact {
    std::string name;
    Failure failure;
    Contact contact;
    std::chrono::milliseconds outage;  // from the start or the wake
};

void PrintTo(const FailedContact& row, std::ostream* out) {
    *out << row.name;
}

class FailedFirstContactProgramTest : public BridgeContactProgramTest,
                                      public ::testing::WithParamInterface<FailedContact> {
protected:
    // The bridge goes away as the row says; the fixture it comes back from when switched off.
    std::string TakeTheBridgeAway() {
        if (GetParam().failure == Failure::Answers503) {
            EXPECT_EQ(SimulatorControl("POST", "/control/faults", R"({"path":"/*","status":503})").status, 200);
            return {};
        }
        if (GetParam().failure == Failure::HoldsRequests) {
            // A request that comes while the rule stands is held until the program gives it up.
            EXPECT_EQ(SimulatorControl("POST", "/control/faults", R"({"path":"/*","action":"hang"})").status, 200);
            return {};
        }
        const std::string fixture = FixtureAsTheBridgeHasIt();
        EXPECT_FALSE(fixture.empty());
        SwitchOffSimulator();
        return fixture;
    }

    // The fault took effect: the simulator answered the program's contact with 503 or holds it, or
    // the program failed to reach the bridge that is off.
    bool ContactFailed(size_t retrievalsFailed) {
        if (GetParam().failure != Failure::SwitchedOff)
            return WaitUntil([&] { return AnyRequest(); }, 30s * kSanitizerWaitFactor);
        return WaitForLog("ID_FINISH_RETRIEVING_FAILED", 60s * kSanitizerWaitFactor, retrievalsFailed + 1);
    }

    void BringTheBridgeBack(const std::string& fixture) {
        if (GetParam().failure != Failure::SwitchedOff) {
            ASSERT_EQ(SimulatorControl("DELETE", "/control/faults").status, 200);
        } else {
            ASSERT_TRUE(SwitchOnSimulator(fixture, false)) << Problem();
        }
    }
};

TEST_P(FailedFirstContactProgramTest, TheFirstCheckThatReachesTheBridgeConnectsAndAStartStreams) {
    const FailedContact& row = GetParam();
    auto first = std::make_unique<RemoteClient>();
    size_t next = 0;
    ASSERT_NO_FATAL_FAILURE(StartConnected(*first, next));
    RemoteClient* watching = first.get();
    RemoteClient second;
    const int applications = Applications();
    std::string fixture;
    std::chrono::steady_clock::time_point contact;
    const size_t retrievalsFailed = OccurrencesOf(ProgramLog(), "ID_FINISH_RETRIEVING_FAILED");
    if (row.contact == Contact::Start) {
        ASSERT_EQ(program.Stop(), 0) << ProgramOutput();
        fixture = TakeTheBridgeAway();
        SimulatorControl("DELETE", "/control/requests");
        contact = std::chrono::steady_clock::now();
        ASSERT_TRUE(StartProgram()) << ProgramOutput();
        watching = &second;
        next = 0;
        ASSERT_TRUE(Connect(second)) << ProgramOutput();
    } else {
        const int inhibitors = logind->InhibitorsTaken();
        logind->PrepareForSleep(true);
        ASSERT_TRUE(WaitUntil([&] { return logind->InhibitorsReleased() == inhibitors; }, 15s * kSanitizerWaitFactor))
            << "the program did not let the sleep go\n"
            << ProgramOutput();
        fixture = TakeTheBridgeAway();
        SimulatorControl("DELETE", "/control/requests");
        contact = std::chrono::steady_clock::now();
        logind->PrepareForSleep(false);
    }
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(ContactFailed(row.contact == Contact::Start ? 0 : retrievalsFailed)) << ProgramOutput();
    Outage(contact, row.outage);
    ASSERT_FALSE(NewestStatusSays(*watching, "bridge_connected")) << "the failed contact was not seen";

    next = watching->messages.size();
    ASSERT_NO_FATAL_FAILURE(BringTheBridgeBack(fixture));
    ASSERT_NO_FATAL_FAILURE(ExpectConnectedAndAStartStreams(*watching, next));
    // A bridge that answered 503 or was away has not refused the key: nothing is paired again.
    EXPECT_EQ(RequestsTo("POST", kPushLinkRequestPath), 0);
    EXPECT_EQ(Applications(), applications);
}

INSTANTIATE_TEST_SUITE_P(
    Contacts, FailedFirstContactProgramTest,
    ::testing::Values(FailedContact{"StartWhileTheBridgeAnswers503", Failure::Answers503, Contact::Start, 8s},
                      FailedContact{"StartWhileTheBridgeIsOff", Failure::SwitchedOff, Contact::Start, 8s},
                      FailedContact{"WakeWhileTheBridgeAnswers503", Failure::Answers503, Contact::Wake, 5s},
                      FailedContact{"StartWhileTheBridgeHoldsEveryRequest", Failure::HoldsRequests, Contact::Start, 10s},
                      FailedContact{"WakeWhileTheBridgeHoldsEveryRequest", Failure::HoldsRequests, Contact::Wake, 10s}),
    [](const ::testing::TestParamInfo<FailedContact>& info) { return info.param.name; });

// What the window's push-link page shows for a bridge that no longer knows this computer.
constexpr const char* kKeyRefused = "no longer knows this computer. Press the push-link button";

TEST_F(BridgeContactProgramTest, ABridgeThatForgotTheKeyLeadsToTheLinkButton) {
    RemoteClient client;
    size_t next = 0;
    ASSERT_NO_FATAL_FAILURE(StartConnected(client, next));
    // Restarted from its factory state: the program's application is gone, the link button not pressed.
    SwitchOffSimulator();
    ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return !SaysConnected(s); }, 60s))
        << ProgramOutput();
    ASSERT_TRUE(SwitchOnSimulator(bridge_sim_fixture("one-area.json"), false)) << Problem();
    const int applications = Applications();

    // The refused key: the program asks for the link button, and the window says why.
    ASSERT_TRUE(WaitUntil([&] { return RequestsTo("POST", kPushLinkRequestPath) > 0; }, 60s * kSanitizerWaitFactor))
        << "no pairing was asked for\n"
        << ProgramOutput();
    const auto shown = LookUntil([](const ItemTree& t) { return WindowShowsText(t, kKeyRefused); }, 25s);
    EXPECT_TRUE(shown.has_value()) << ShownTexts() << ProgramOutput();
    if (shown) {
        EXPECT_FALSE(WindowShowsText(*shown, "Bridge disconnected"));
    }
    EXPECT_TRUE(WaitForLog("refused this computer's key", 5s)) << ProgramOutput();

    ASSERT_EQ(SimulatorControl("POST", "/control/linkbutton").status, 200);
    ASSERT_TRUE(WaitForStatus(client, next, SaysConnected, 60s * kSanitizerWaitFactor)) << ProgramOutput();
    EXPECT_EQ(Applications(), applications + 1);
}

TEST_F(BridgeContactProgramTest, ABridgeBackWithoutTheAreaLeavesNoPlateAndAStartFailsInTheWindow) {
    RemoteClient client;
    size_t next = 0;
    ASSERT_NO_FATAL_FAILURE(StartConnected(client, next));
    ASSERT_TRUE(LookUntil([](const ItemTree& t) { return WindowShowsText(t, "TV area"); }, 30s)) << ProgramOutput();
    const std::string fixture =
        FixtureAsTheBridgeHasIt([](rapidjson::Document& bridge) { bridge["entertainment"].Clear(); });
    ASSERT_FALSE(fixture.empty());
    SwitchOffSimulator();
    ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return !SaysConnected(s); }, 60s))
        << ProgramOutput();
    ASSERT_TRUE(SwitchOnSimulator(fixture, false)) << Problem();
    ASSERT_TRUE(WaitForStatus(client, next, SaysConnected, 90s * kSanitizerWaitFactor)) << ProgramOutput();
    ASSERT_TRUE(SimulatorControl("GET", "/control/state").body.find("\"areas\":[]") != std::string::npos);

    EXPECT_TRUE(LookUntil([](const ItemTree& t) { return !WindowShowsText(t, "TV area"); }, 30s))
        << ShownTexts() << ProgramOutput();
    client.Send(R"({"command":"start_sync","data":{"mode":"video"}})");
    const auto failure = LookUntil(
        [](const ItemTree& t) { return WindowShowsText(t, "not yet set up for entertainment"); }, 30s);
    EXPECT_TRUE(failure.has_value()) << ShownTexts() << ProgramOutput();
    EXPECT_TRUE(StreamingArea().empty());
}

}  // namespace
}  // namespace corvane::test
