// Rows of BridgeWritersSimTest for the writers of the live record outside the event stream: the
// stream's starter starting and stopping the selected area, the authenticator pairing again, the
// removal of an area after a version 1 activation error (Bridge::DeleteGroup) while the event
// stream adds areas, and the connection check ending the session while the event stream updates
// the area. Readers copy and walk the record throughout (BridgeWritersRig.h).

#include "BridgeWritersRig.h"

#include "qirstream/bridge/Authenticator.h"
#include "qirstream/bridge/StreamStarter.h"
#include "qirstream/flow/BridgeStreamingChecker.h"

namespace qirstream::test::writers {
namespace {

constexpr int kStartsAndStops = 10000;
const std::string kSelectedArea = "7";

// The area streamed without its owner, or owned while it is not streamed; "" when neither.
std::string StreamingFault(const Bridge& copy, const std::string& areaId) {
    const GroupPtr area = copy.FindGroup(areaId);
    if (!area) {
        return "the area is gone";
    }
    if (area->IsActive() == area->GetOwner().empty()) {
        return area->IsActive() ? "an active area without its owner" : "an inactive area with an owner";
    }
    return {};
}

WriterCase StarterStartsAndStopsTheLiveArea() {
    WriterCase row;
    row.live = KnownBridge("192.168.178.20", "", false);
    row.live->SetGroups(Version1Areas());
    row.live->SetSelectedGroup(kSelectedArea);
    // A version 1 bridge that grants every start and stop.
    auto client = std::make_shared<AnsweringClient>(std::vector<std::string>{R"([{"success":{}}])"});
    row.keep = client;
    row.write = [live = row.live, client] {
        for (int session = 0; session < kStartsAndStops; ++session) {
            StreamStarter starter(live, client);
            ASSERT_TRUE(starter.Start(false));
            ASSERT_TRUE(live->IsStreaming()) << live->GetStatusTag();
            starter.Stop();
            ASSERT_EQ(live->GetStatus(), BRIDGE_READY) << live->GetStatusTag();
        }
    };
    row.fault = [](const Bridge& copy) { return StreamingFault(copy, kSelectedArea); };
    row.finally = [](const Bridge& live) {
        EXPECT_EQ(StreamingFault(live, kSelectedArea), "");
        EXPECT_EQ(live.GetGroups()->size(), static_cast<std::size_t>(kVersion1Areas));
    };
    return row;
}

constexpr int kPairings = 20000;

struct Pairing {
    std::string user;
    std::string clientKey;
};

// Two pairings of different lengths, so that a text written in place moves to new memory.
const Pairing kPairingA{"user-a-0123456789abcdefghijklmnopqrstuvwxyz", "A0A1A2A3A4A5A6A7A8A9AAABACADAEAF"};
const Pairing kPairingB{"user-b-01234", "B0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF"};

std::string Grant(const Pairing& pairing) {
    return R"([{"success":{"username":")" + pairing.user + R"(","clientkey":")" + pairing.clientKey + R"("}}])";
}

WriterCase AuthenticatorPairsAgain() {
    WriterCase row;
    row.live = KnownBridge("192.168.178.20", "", false);
    row.live->SetUser(kPairingB.user);
    row.live->SetClientKey(kPairingB.clientKey);
    auto client = std::make_shared<AnsweringClient>(std::vector<std::string>{Grant(kPairingA), Grant(kPairingB)});
    row.keep = client;
    row.write = [live = row.live, client] {
        Authenticator authenticator(client);
        for (int pairing = 0; pairing < kPairings; ++pairing) {
            authenticator.Authenticate(live, nullptr, [](const std::shared_ptr<Bridge>&) {});
        }
    };
    row.fault = [](const Bridge& copy) {
        const std::string user = copy.GetUser();
        const std::string key = copy.GetClientKey();
        const bool one = (user == kPairingA.user && key == kPairingA.clientKey) ||
                         (user == kPairingB.user && key == kPairingB.clientKey);
        return one ? std::string() : "the user " + user + " with the key " + key;
    };
    row.finally = [](const Bridge& live) {
        EXPECT_EQ(live.GetUser(), kPairingB.user);
        EXPECT_EQ(live.GetClientKey(), kPairingB.clientKey);
        EXPECT_TRUE(live.IsAuthorized());
    };
    return row;
}

constexpr int kAddsPerMessage = 10;
constexpr int kAddedAreas = kMessages * kAddsPerMessage;

std::string AddedArea(int number) {
    return "added-" + std::to_string(number);
}

// What the deleter took away, kept for the final check.
struct Deletions {
    std::set<std::string> areas;
    std::atomic<int> count{0};
};

// Removes each added area once, as soon as the record shows it, until `done`.
void DeleteEachAddedArea(Bridge& live, Deletions& deletions, const std::atomic<bool>& done) {
    for (int next = 0; next < kAddedAreas && !done;) {
        const std::string id = AddedArea(next);
        if (live.FindGroup(id)) {
            live.DeleteGroup(id);
            deletions.areas.insert(id);
            ++deletions.count;
            ++next;
        }
    }
}

WriterCase DeleteGroupBesideEvents() {
    const auto bridge = StartLiveSimBridge();
    std::vector<std::string> messages;
    for (int message = 0; message < kMessages; ++message) {
        std::vector<std::string> adds;
        for (int add = 0; add < kAddsPerMessage; ++add) {
            adds.push_back(
                AreaUpdate(AddedArea(message * kAddsPerMessage + add),
                           R"("metadata":{"name":"Added"},"configuration_type":"screen","status":"inactive")"));
        }
        messages.push_back(Message("add", adds));
    }
    auto deletions = std::make_shared<Deletions>();
    WriterCase row;
    row.live = bridge->live;
    row.keep = bridge;
    row.write = [bridge, messages, deletions] {
        std::atomic<bool> settled{false};
        std::thread deleter([&] { DeleteEachAddedArea(*bridge->live, *deletions, settled); });
        // Each message once the deleter has removed the areas of the one before: the deleter removes
        // a message's areas while the retriever adds them, and they never pile up to the model's bound.
        for (int message = 0; message < kMessages; ++message) {
            if (!corvane::test::Eventually([&] { return deletions->count >= message * kAddsPerMessage; }, 10s)) {
                break;
            }
            if (bridge->sim.Control("POST", "/control/events", messages[message]) != 200) {
                ADD_FAILURE() << "the simulator refused message " << message;
                break;
            }
        }
        const std::string last = Message("update", {AreaUpdate(bridge->area, R"("metadata":{"name":"Last"})")});
        PushAndSettle(*bridge, {last}, [area = bridge->area](const Bridge& live) {
            const GroupPtr group = live.FindGroup(area);
            return group && group->GetName() == "Last";
        });
        settled = true;
        deleter.join();
    };
    row.fault = [](const Bridge& copy) {
        const std::string repeated = RepeatedId(*copy.GetGroups());
        return repeated.empty() ? std::string() : "an area listed twice: " + repeated;
    };
    // Every added area is held unless the deleter removed it: neither writer lost the other's change.
    row.finally = [deletions](const Bridge& live) {
        std::vector<std::string> lost;
        std::vector<std::string> back;
        for (int number = 0; number < kAddedAreas; ++number) {
            const std::string id = AddedArea(number);
            const bool held = live.FindGroup(id) != nullptr;
            const bool deleted = deletions->areas.count(id) == 1;
            if (held == deleted) {
                (held ? back : lost).push_back(id);
            }
        }
        EXPECT_GT(deletions->areas.size(), 0u) << "nothing was deleted beside the events";
        EXPECT_TRUE(lost.empty()) << lost.size() << " added areas lost, the first " << lost.front();
        EXPECT_TRUE(back.empty()) << back.size() << " deleted areas back, the first " << back.front();
    };
    return row;
}

constexpr int kSessionEnds = 6000;
constexpr int kAreaMessages = 300;
// Messages pushed and not yet applied, at most: the event thread always has one to apply.
constexpr int kInFlight = 4;

// The checker's ends of a session beside the event stream's area updates.
struct SessionEnds {
    std::atomic<int> sessions{0};
    std::atomic<int> reported{0};  // "streaming disconnected" reports
    std::atomic<int> lost{0};      // ends the record no longer showed when the next session began
    std::atomic<int> messages{0};  // messages of area updates pushed
    std::atomic<bool> pushing{true};
};

// Starts this application's session on the area and has the checker find the bridge lost, again
// and again, kSessionEnds times at least and until kAreaMessages messages have been pushed. Only the
// checker changes the area's state: an area still active when the next session begins is an end
// that an update applied beside it undid.
void EndSessionsOfTheArea(const std::shared_ptr<Bridge>& live, const std::string& area, SessionEnds& ends) {
    auto checker = std::make_shared<BridgeStreamingChecker>(nullptr, nullptr);
    checker->SetFeedbackMessageCallback([&ends](const FeedbackMessage& message) {
        ends.reported += message.GetId() == FeedbackMessage::ID_STREAMING_DISCONNECTED ? 1 : 0;
    });
    for (; ends.pushing && (ends.sessions < kSessionEnds || ends.messages < kAreaMessages); ++ends.sessions) {
        {
            // Once the update being applied is in: one that copied the area before the end would
            // take its place only then.
            const auto lists = live->LockLists();
            const GroupPtr before = live->FindGroup(area);
            ends.lost += ends.sessions > 0 && before && before->IsActive() ? 1 : 0;
        }
        // Connected and not busy before the area is active: an area left active on a bridge that
        // does not stream to it (an end that was lost) counts as another session at the next update.
        live->SetIsValidIp(true);
        live->SetIsBusy(false);
        live->SetGroupStreaming(area, true, live->GetAppId());
        ASSERT_TRUE(live->IsStreaming()) << live->GetStatusTag();
        ASSERT_TRUE(checker->ReportConnectionLost(live));
    }
}

// kUpdatesPerMessage updates of the area's name, each applied as a copy of the area that then takes
// its place.
std::string AreaNamed(const std::string& area, int number) {
    const std::vector<std::string> updates(
        kUpdatesPerMessage, AreaUpdate(area, R"("metadata":{"name":"Area )" + std::to_string(number) + R"("})"));
    return Message("update", updates);
}

// The number of the last update the record shows applied; -1 before the first.
int LastApplied(const Bridge& live, const std::string& area) {
    const GroupPtr group = live.FindGroup(area);
    const std::string name = group ? group->GetName() : std::string();
    return name.rfind("Area ", 0) == 0 ? std::stoi(name.substr(5)) : -1;
}

WriterCase CheckerEndsTheSessionBesideAreaUpdates() {
    const auto bridge = StartLiveSimBridge();
    auto ends = std::make_shared<SessionEnds>();
    WriterCase row;
    row.live = bridge->live;
    row.keep = bridge;
    if (!row.live) {
        return row;
    }
    row.live->SetSelectedGroup(bridge->area);
    row.write = [bridge, ends] {
        std::atomic<bool> checking{true};
        std::thread checker([&] {
            EndSessionsOfTheArea(bridge->live, bridge->area, *ends);
            checking = false;
        });
        auto applied = [&](int number) { return LastApplied(*bridge->live, bridge->area) >= number; };
        for (int message = 0; checking; ++message) {
            const int before = message - kInFlight;
            if (before >= 0 && !corvane::test::Eventually([&] { return applied(before); }, 10s)) {
                ADD_FAILURE() << "update " << before << " was not applied";
                break;
            }
            if (bridge->sim.Control("POST", "/control/events", AreaNamed(bridge->area, message)) != 200) {
                ADD_FAILURE() << "the simulator refused update " << message;
                break;
            }
            ++ends->messages;
        }
        ends->pushing = false;
        checker.join();
        const int last = ends->messages - 1;
        EXPECT_TRUE(corvane::test::Eventually([&] { return applied(last); }, 30s));
    };
    row.fault = [area = bridge->area](const Bridge& copy) { return StreamingFault(copy, area); };
    row.finally = [ends](const Bridge& live) {
        EXPECT_GE(ends->sessions, kSessionEnds);
        EXPECT_EQ(ends->reported, ends->sessions.load());
        EXPECT_EQ(ends->lost, 0) << "of " << ends->sessions << " ends of a session beside " << ends->messages
                                 << " messages of area updates";
        const GroupPtr area = live.FindSelectedGroup();
        ASSERT_TRUE(area);
        EXPECT_FALSE(area->IsActive()) << "the last end of a session was lost";
        EXPECT_EQ(area->GetOwner(), "");
    };
    return row;
}

const WriterRow kStreamAndPairingWriters[] = {
    {"StarterStartAndStopOnTheLiveArea", StarterStartsAndStopsTheLiveArea},
    {"AuthenticatorPairingAgain", AuthenticatorPairsAgain},
    {"DeleteGroupBesideEvents", DeleteGroupBesideEvents},
    {"CheckerEndOfSessionBesideAreaUpdates", CheckerEndsTheSessionBesideAreaUpdates},
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(StreamAndPairing, BridgeWritersSimTest, ::testing::ValuesIn(kStreamAndPairingWriters),
                         RowName);

}  // namespace qirstream::test::writers
