// The remote control of the running program, driven by WebSocket clients.

#include "common/program/ProgramRigTest.h"
#include "common/qt/EventLoop.h"
#include "common/wait/Eventually.h"
#include "common/wait/SanitizerPace.h"

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <atomic>
#include <thread>

namespace {

using namespace corvane::test;
using namespace std::chrono_literals;

class RemoteControlProgramTest : public ProgramWithoutBusesTest {
protected:
    void SetUp() override {
        ProgramWithoutBusesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(StartProgram());
    }

    uint64_t ResidentBytes() const { return static_cast<uint64_t>(ProgramResidentBytes()); }

    // What the simulator shows of a sync session: whether its area is claimed, and the newest frame.
    struct BridgeSide {
        bool areaActive = false;
        uint64_t lastFrame = 0;
        bool lastFrameAccepted = false;
    };
    BridgeSide ReadBridgeSide() const {
        BridgeSide side;
        rapidjson::Document state;
        state.Parse(simulator->control("GET", "/control/state").body.c_str());
        if (!state.HasParseError() && state.IsObject() && state.HasMember("areas")) {
            for (const auto& area : state["areas"].GetArray()) {
                side.areaActive = side.areaActive || area["active"].GetBool();
            }
        }
        rapidjson::Document frames;
        frames.Parse(simulator->control("GET", "/control/frames?last=1").body.c_str());
        if (!frames.HasParseError() && frames.IsArray() && !frames.Empty()) {
            side.lastFrame = frames[0]["index"].GetUint64();
            side.lastFrameAccepted = frames[0]["accepted"].GetBool();
        }
        return side;
    }

    // The state of the newest status the client holds ("" before the first).
    static std::string LastState(const RemoteClient& client) {
        for (auto it = client.messages.rbegin(); it != client.messages.rend(); ++it) {
            if (const auto status = ParseProgramStatus(*it)) return status->state;
        }
        return {};
    }

    // Whether the program says `syncing` and the simulator agrees: the area claimed and a frame
    // arriving after agreement was first seen, or the area released. `sinceFrame` carries the
    // frame index from one call to the next (0 until agreement is seen).
    bool Agrees(const RemoteClient& client, bool syncing, uint64_t& sinceFrame) const {
        if (LastState(client) != (syncing ? "syncing" : "bridge_connected")) {
            sinceFrame = 0;
            return false;
        }
        const BridgeSide side = ReadBridgeSide();
        if (side.areaActive != syncing) {
            sinceFrame = 0;
            return false;
        }
        if (!syncing) return true;
        if (sinceFrame == 0) {
            sinceFrame = side.lastFrame + 1;
            return false;
        }
        return side.lastFrame >= sinceFrame && side.lastFrameAccepted;
    }

    // Whether the program and the simulator come to agree on `syncing` and keep agreeing for
    // `hold` (a start or stop still on its way may undo an early agreement for a moment).
    bool SettlesAs(const RemoteClient& client, bool syncing, std::chrono::milliseconds hold,
                   std::chrono::milliseconds timeout) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            uint64_t sinceFrame = 0;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (!TestQt::RunEventsUntil([&] { return Agrees(client, syncing, sinceFrame); }, left)) {
                return false;
            }
            const bool undone = TestQt::RunEventsUntil(
                [&] {
                    return LastState(client) != (syncing ? "syncing" : "bridge_connected") ||
                           ReadBridgeSide().areaActive != syncing;
                },
                hold);
            if (!undone) return true;
        }
        return false;
    }
};

constexpr const char* kHandshake =
    "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

// A WebSocket client on a bare TCP socket, for what a well-behaved client never sends. Only
// system calls: it also runs in a forked child.
class RawClient {
public:
    RawClient() : fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~RawClient() {
        if (fd >= 0) ::close(fd);
    }
    // Connects and sends the opening handshake; true when the server answered 101.
    bool Open() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(kProgramControlPort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const timeval timeout{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return false;
        if (!SendAll(kHandshake, std::strlen(kHandshake))) return false;
        char answer[2048];
        size_t size = 0;
        while (size < sizeof(answer) - 1) {
            const ssize_t got = ::recv(fd, answer + size, sizeof(answer) - 1 - size, 0);
            if (got <= 0) return false;
            size += static_cast<size_t>(got);
            answer[size] = '\0';
            if (std::strstr(answer, "\r\n\r\n") != nullptr) break;
        }
        return std::strncmp(answer, "HTTP/1.1 101", 12) == 0;
    }
    bool SendAll(const void* data, size_t size) {
        const char* bytes = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes += sent;
            size -= static_cast<size_t>(sent);
        }
        return true;
    }
    // True when the server ended the connection (a close frame or the end of the stream) within
    // the time-out.
    bool Closed() {
        unsigned char buffer[256];
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
        return got == 0 || (got > 0 && (buffer[0] & 0x0F) == 0x8) || (got < 0 && errno == ECONNRESET);
    }

    int fd;
};

// The outcome of a handshake made by another account: 0 admitted, 1 refused, 2 the account could
// not be taken.
int HandshakeAsUser(uid_t uid, gid_t gid) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0) {
            ::_exit(2);
        }
        RawClient client;
        ::_exit(client.Open() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST_F(RemoteControlProgramTest, ClientDrivesSyncModeAndIntensityAndFollowsTheStatus) {
    RemoteClient client;
    ASSERT_TRUE(Connect(client)) << ProgramOutput();
    size_t next = 0;
    // Admission: one status for the new client; the bridge connection is up then or comes up later.
    size_t admission = 0;
    ASSERT_TRUE(WaitForStatus(client, admission, [](const ProgramStatus&) { return true; })) << ProgramOutput();
    ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "bridge_connected"; }))
        << ProgramOutput();

    client.Send(R"({"command":"start_sync","data":{"mode":"video","intensity":"high"}})");
    auto status = WaitForStatus(client, next, [](const ProgramStatus& s) {
        return s.state == "syncing" && s.mode == "video" && s.intensity == "high";
    });
    ASSERT_TRUE(status) << ProgramOutput();
    EXPECT_GE(status->bri, 0);
    EXPECT_LE(status->bri, 100);
    // The simulator's area is streamed to.
    EXPECT_TRUE(TestQt::RunEventsUntil(
        [&] { return simulator->control("GET", "/control/frames?last=1").body.find("\"index\"") != std::string::npos; },
        30s))
        << simulator->control("GET", "/control/state").body;

    client.Send(R"({"command":"set_intensity","data":{"intensity":"subtle"}})");
    ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) {
        return s.state == "syncing" && s.intensity == "subtle";
    })) << ProgramOutput();

    client.Send(R"({"command":"set_app_mode","data":{"mode":"games"}})");
    ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) {
        return s.state == "syncing" && s.mode == "games";
    })) << ProgramOutput();

    client.Send(R"({"command":"stop_sync"})");
    const auto stopped =
        WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "bridge_connected"; });
    ASSERT_TRUE(stopped) << ProgramOutput();
    EXPECT_EQ(stopped->mode, "games");

    // Not syncing: intensity and mode commands are dropped when they arrive. A start in the same
    // mode, queued after them, shows that neither was carried out.
    const std::string otherIntensity = stopped->intensity == "extreme" ? "subtle" : "extreme";
    client.Send(R"({"command":"set_intensity","data":{"intensity":")" + otherIntensity + R"("}})");
    client.Send(R"({"command":"set_app_mode","data":{"mode":"music"}})");
    client.Send(R"({"command":"start_sync","data":{"mode":"games"}})");
    status = WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "syncing"; });
    ASSERT_TRUE(status) << ProgramOutput();
    EXPECT_EQ(status->mode, "games");
    EXPECT_EQ(status->intensity, stopped->intensity);
    client.Send(R"({"command":"stop_sync"})");
    ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "bridge_connected"; }));

    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

TEST_F(RemoteControlProgramTest, BrightnessStepMovesTheSliderOfTheRunningProgram) {
    RemoteClient client;
    ASSERT_TRUE(Connect(client)) << ProgramOutput();
    size_t next = 0;
    ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "bridge_connected"; }))
        << ProgramOutput();

    client.Send(R"({"command":"start_sync","data":{"mode":"video"}})");
    auto syncing = WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "syncing"; });
    ASSERT_TRUE(syncing) << ProgramOutput();
    // Every signal of the session's start sends a status: the newest, once frames flow, is the base.
    ASSERT_TRUE(FramesArrive()) << ProgramOutput();
    TestQt::RunEventsUntil([] { return false; }, 500ms);
    for (; next < client.messages.size(); ++next) {
        if (const auto status = ParseProgramStatus(client.messages[next])) syncing = status;
    }
    ASSERT_EQ(syncing->state, "syncing");
    // While syncing the step moves the slider position (bri) by its percentage.
    const int step = syncing->bri <= 50 ? 10 : -10;
    client.Send(R"({"command":"inc_bri","data":{"step":)" + std::to_string(step) + "}}");
    const auto stepped = WaitForStatus(client, next, [&](const ProgramStatus& s) { return s.bri != syncing->bri; });
    ASSERT_TRUE(stepped) << ProgramOutput();
    EXPECT_EQ(stepped->bri, syncing->bri + step);
    EXPECT_EQ(stepped->state, "syncing");
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

TEST_F(RemoteControlProgramTest, WebPageOriginIsRefusedWhileALocalClientIsServed) {
    RemoteClient local;
    ASSERT_TRUE(Connect(local)) << ProgramOutput();
    size_t next = 0;
    // Connected to the bridge first, so that the program is not stopped in the middle of its
    // first requests to it.
    ASSERT_TRUE(WaitForStatus(local, next, [](const ProgramStatus& s) { return s.state == "bridge_connected"; }))
        << ProgramOutput();

    RemoteClient page(QStringLiteral("https://evil.example"));
    page.Open();
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return page.disconnected; }, 30s));
    EXPECT_FALSE(page.everConnected);
    EXPECT_TRUE(page.messages.empty());

    // The local client is untouched and still answered.
    EXPECT_TRUE(local.Connected());
    local.Send(R"({"command":"stop_sync"})");
    local.Send("not json");
    EXPECT_TRUE(local.Connected());
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

TEST_F(RemoteControlProgramTest, FrameAnnouncingOneGibibyteClosesTheConnectionAtItsHeader) {
    RemoteClient client;
    ASSERT_TRUE(Connect(client)) << ProgramOutput();
    RawClient raw;
    ASSERT_TRUE(raw.Open()) << ProgramOutput();
    const uint64_t before = ResidentBytes();
    ASSERT_GT(before, 0u);

    // A masked text frame whose header announces 1 GiB, then payload for as long as it is taken.
    const uint64_t announced = uint64_t{1} << 30;
    std::vector<unsigned char> header = {0x81, 0x80 | 127};
    for (int shift = 56; shift >= 0; shift -= 8) header.push_back(static_cast<unsigned char>(announced >> shift));
    header.insert(header.end(), {0x11, 0x22, 0x33, 0x44});
    ASSERT_TRUE(raw.SendAll(header.data(), header.size()));
    const std::vector<char> chunk(1 << 20, 'a');
    uint64_t sent = 0, peak = before;
    constexpr uint64_t kStreamed = 300ull << 20;
    while (sent < kStreamed && raw.SendAll(chunk.data(), chunk.size())) {
        sent += chunk.size();
        peak = std::max(peak, ResidentBytes());
    }
    EXPECT_LT(sent, kStreamed) << "the program kept reading the frame";
#if !defined(__SANITIZE_THREAD__)
    // The thread sanitizer's shadow memory grows with every allocation: its figure says nothing here.
    EXPECT_LT(peak - before, 20u << 20) << "memory grew by " << (peak - before) << " bytes";
#endif
    EXPECT_TRUE(raw.Closed());

    // The program goes on serving its clients.
    EXPECT_TRUE(client.Connected());
    RemoteClient another;
    EXPECT_TRUE(Connect(another)) << ProgramOutput();
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

TEST_F(RemoteControlProgramTest, ClientsBeyondTheCapAreRefusedUntilOneLeaves) {
    std::vector<std::unique_ptr<RemoteClient>> clients;
    for (int i = 0; i < 8; ++i) {
        clients.push_back(std::make_unique<RemoteClient>());
        ASSERT_TRUE(Connect(*clients.back())) << "client " << i << "\n" << ProgramOutput();
    }
    RemoteClient refused;
    refused.Open();
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return refused.disconnected; }, 30s));
    EXPECT_FALSE(refused.everConnected);
    EXPECT_NE(ProgramLog().find("Connection refused: more than 8 clients"), std::string::npos) << ProgramLog();

    // A place that becomes free is free again each time its client leaves.
    clients.front()->socket.close();
    for (int round = 0; round < 12; ++round) {
        RemoteClient next;
        ASSERT_TRUE(Connect(next)) << "round " << round << "\n" << ProgramOutput();
        next.socket.close();
        ASSERT_TRUE(TestQt::RunEventsUntil([&] { return next.disconnected; }, 30s));
    }
    for (size_t i = 1; i < clients.size(); ++i) EXPECT_TRUE(clients[i]->Connected()) << i;
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

TEST_F(RemoteControlProgramTest, ConnectionFromAnotherAccountIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "taking another account's identity needs root";
    RemoteClient own;
    ASSERT_TRUE(Connect(own)) << ProgramOutput();
    RawClient sameAccount;
    EXPECT_TRUE(sameAccount.Open()) << "the handshake of the program's own account is answered";

    constexpr uid_t kNobody = 65534;
    const int outcome = HandshakeAsUser(kNobody, kNobody);
    ASSERT_NE(outcome, 2) << "the test could not take the identity of user " << kNobody;
    EXPECT_EQ(outcome, 1) << "another account was admitted";
    EXPECT_NE(ProgramLog().find("Connection refused: the peer belongs to user 65534"), std::string::npos)
        << ProgramLog();
    EXPECT_TRUE(own.Connected());
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

TEST_F(RemoteControlProgramTest, ClientTextReachesTheLogEscapedAndWithinItsBudget) {
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();
    // A command name with a line break that would start a forged entry, and a terminal escape.
    client.Send("{\"command\":\"nope\\n000000009.000000: [PublicControl::Start] Forged\\u001b[31m\"}");
    client.Send("plain\nFORGED LINE");
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return ProgramLog().find("FORGED LINE") != std::string::npos; }, 30s))
        << ProgramOutput();
    const std::string log = ProgramLog();
    EXPECT_NE(log.find("Unknown command: nope\\n000000009.000000: [PublicControl::Start] Forged\\x1B[31m"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Unknown message: plain\\nFORGED LINE"), std::string::npos) << log;
    EXPECT_EQ(log.find("\nFORGED LINE"), std::string::npos) << "a line was forged";
    EXPECT_EQ(log.find("\n000000009.000000"), std::string::npos) << "a line was forged";
    EXPECT_EQ(log.find('\x1b'), std::string::npos) << "a raw escape reached the log";

    // Thousands of messages write a bounded amount; the commands are still carried out.
    const size_t logBefore = log.size();
    const std::string filler(900, 'x');
    for (int i = 0; i < 3000; ++i) client.Send(R"({"command":"unknown )" + filler + "\"}");
    // Commands are carried out in order: the status of this one comes after all of the above.
    client.Send(R"({"command":"start_sync","data":{"mode":"video"}})");
    ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "syncing"; }, 60s))
        << ProgramOutput();
    const std::string after = ProgramLog();
    EXPECT_NE(after.find("Log limit reached"), std::string::npos);
    // Unbounded, the messages alone would write 5 MB; the start of the sync adds a few lines.
    EXPECT_LT(after.size() - logBefore, 256u * 1024) << "3000 messages of 900 bytes wrote that much";
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

TEST_F(RemoteControlProgramTest, BurstsOfStopAndStartLeaveProgramAndBridgeAgreeing) {
    struct Burst {
        const char* name;
        std::vector<bool> starts;  // each command: start (true) or stop (false)
    };
    const Burst bursts[] = {
        {"stop start stop start", {false, true, false, true}},
        {"stop start", {false, true}},
        {"start stop start stop", {true, false, true, false}},
        {"stop start stop", {false, true, false}},
        {"start stop start", {true, false, true}},
    };
    constexpr int kRounds = 3;
    // Agreement must last this long: a late report or request undoing it shows within it.
    constexpr auto kHold = 1s;

    RemoteClient client;
    ASSERT_TRUE(Connect(client)) << ProgramOutput();
    size_t next = 0;
    ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "bridge_connected"; }))
        << ProgramOutput();

    bool syncing = false;
    for (int round = 0; round < kRounds; ++round) {
        for (const Burst& burst : bursts) {
            SCOPED_TRACE(std::string(burst.name) + ", round " + std::to_string(round + 1));
            for (const bool start : burst.starts) {
                client.Send(start ? R"({"command":"start_sync","data":{"mode":"video"}})" : R"({"command":"stop_sync"})");
            }
            const bool wanted = burst.starts.back();
            ASSERT_TRUE(SettlesAs(client, wanted, kHold, 30s))
                << "program: " << LastState(client) << ", bridge area "
                << (ReadBridgeSide().areaActive ? "claimed" : "released") << ", syncing before: " << syncing << "\n"
                << simulator->control("GET", "/control/state").body << "\n"
                << ProgramOutput();
            syncing = wanted;
        }
    }
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

namespace {

// A masked text frame carrying `text` (client frames are always masked).
std::string MaskedTextFrame(const std::string& text) {
    std::string frame = {'\x81'};
    if (text.size() < 126) {
        frame += static_cast<char>(0x80 | text.size());
    } else {
        frame += static_cast<char>(0x80 | 126);
        frame += static_cast<char>(text.size() >> 8);
        frame += static_cast<char>(text.size() & 0xFF);
    }
    const char mask[4] = {0x11, 0x22, 0x33, 0x44};
    frame.append(mask, 4);
    for (size_t i = 0; i < text.size(); ++i) frame += static_cast<char>(text[i] ^ mask[i % 4]);
    return frame;
}

// Reads what the server sends until it ends the connection; false when it still sends, or keeps the
// connection open without sending, after the receive time-out.
bool ReadsToTheEnd(RawClient& client) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::recv(client.fd, buffer.data(), buffer.size(), 0);
        if (got == 0 || (got < 0 && errno == ECONNRESET)) return true;
        if (got < 0) return false;
    }
}

}  // namespace

// Clients that never read what the program sends them are closed once a mebibyte waits for them,
// so a stream of broadcasts cannot grow the program's memory; readers and the sync go on.
TEST_F(RemoteControlProgramTest, ClientsThatDoNotReadAreClosedAndMemoryStaysFlat) {
    constexpr int kSilentClients = 6;
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    // Enough to fill the kernel's buffers and the mebibyte behind them (about 15 MB of statuses per
    // client) within the test's time at a sanitizer's pace; its memory figure is not looked at (the
    // thread sanitizer's shadow memory and the address sanitizer's quarantine of freed blocks grow
    // with every allocation).
    constexpr int kSteps = 100000;
    constexpr bool kMemoryMeasured = false;
#else
    // About 40 MB of statuses for each silent client, far past its kernel buffers and the mebibyte
    // behind them, and within the test's time on a machine busy with twice as many tests as cores.
    constexpr int kSteps = 400000;
    constexpr bool kMemoryMeasured = true;
#endif
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(StartVideoSession(client, next)) << ProgramOutput();
    std::vector<std::unique_ptr<RawClient>> silent;
    for (int i = 0; i < kSilentClients; ++i) {
        silent.push_back(std::make_unique<RawClient>());
        ASSERT_TRUE(silent.back()->Open()) << "client " << i << "\n" << ProgramOutput();
    }
    // The session's own client leaves: the reader below is the only one that reads.
    client.socket.close();
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return client.disconnected; }, 30s));

    RawClient sender;
    ASSERT_TRUE(sender.Open()) << ProgramOutput();
    // The program's memory still grows for a while after a session starts (caches, the first frames):
    // the reference is taken once it holds within a mebibyte for three seconds.
    uint64_t before = ResidentBytes();
    for (int settled = 0, round = 0; kMemoryMeasured && settled < 3 && round < 20; ++round) {
        TestQt::RunEventsUntil([] { return false; }, 1s);
        const uint64_t now = ResidentBytes();
        settled = (now > before ? now - before : before - now) < (1u << 20) ? settled + 1 : 0;
        before = now;
    }
    ASSERT_GT(before, 0u);
    // The sender reads everything it is sent on a thread of its own, and writes the steps on another:
    // up and down by one, so every step changes the brightness and is broadcast.
    std::atomic<bool> senderClosed{false};
    std::atomic<uint64_t> received{0};
    std::thread reader([&] {
        std::vector<char> buffer(1 << 16);
        for (;;) {
            const ssize_t got = ::recv(sender.fd, buffer.data(), buffer.size(), 0);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) break;
            if (got > 0) received += static_cast<uint64_t>(got);
        }
        senderClosed = true;
    });
    // The reader ends when its connection does, also when a check below ends the test early.
    struct EndReader {
        std::thread& thread;
        int fd;
        ~EndReader() {
            ::shutdown(fd, SHUT_RDWR);
            thread.join();
        }
    } endReader{reader, sender.fd};
    std::atomic<bool> sent{false};
    std::atomic<int> stepsSent{0};
    std::thread writer([&] {
        const std::string up = MaskedTextFrame(R"({"command":"inc_bri","data":{"step":1}})");
        const std::string down = MaskedTextFrame(R"({"command":"inc_bri","data":{"step":-1}})");
        std::string batch;
        for (int i = 0; i < 1000; ++i) batch += (i % 2 == 0) ? up : down;
        for (int step = 0; step < kSteps && !senderClosed; step += 1000) {
            if (!sender.SendAll(batch.data(), batch.size())) break;
            stepsSent = step + 1000;
        }
        sent = true;
    });
    uint64_t peak = before;
    const auto started = std::chrono::steady_clock::now();
    TestQt::RunEventsUntil(
        [&] {
            peak = std::max(peak, ResidentBytes());
            return sent.load();
        },
        100s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    writer.join();
    EXPECT_EQ(stepsSent.load(), kSteps) << "the sender was held up";

    // The program has taken every step once the statuses stop coming.
    const auto settleLimit = std::chrono::steady_clock::now() + 60s;
    for (uint64_t seen = ~uint64_t{0}; seen != received && std::chrono::steady_clock::now() < settleLimit;) {
        seen = received;
        TestQt::RunEventsUntil(
            [&] {
                peak = std::max(peak, ResidentBytes());
                return false;
            },
            2s);
    }
    // Only now are the silent clients read: reading one earlier would drain it while the program
    // still works through the steps (slowly under a sanitizer), and it would never be over its bound.
    for (int i = 0; i < kSilentClients; ++i) {
        EXPECT_TRUE(ReadsToTheEnd(*silent[i])) << "client " << i << " was not closed";
    }
    const uint64_t after = ResidentBytes();
    std::printf("%d steps sent in %.1f s, %.1f MB of statuses read by the sender; RSS %.1f MB before, peak %.1f MB "
                "(+%.1f MB), %.1f MB after\n",
                stepsSent.load(), seconds, static_cast<double>(received.load()) / 1e6, static_cast<double>(before) / 1e6,
                static_cast<double>(peak) / 1e6, (static_cast<double>(peak) - static_cast<double>(before)) / 1e6,
                static_cast<double>(after) / 1e6);
    if (kMemoryMeasured) {
        EXPECT_LT(peak - before, 20u << 20) << "memory grew by " << (peak - before) << " bytes";
    }
    EXPECT_FALSE(senderClosed) << "a client that reads stays connected\n" << ProgramLog();
    EXPECT_NE(ProgramLog().find("Client does not read its messages"), std::string::npos) << ProgramLog();

    // The sync went on throughout, and a new client is served.
    RemoteClient another;
    size_t fresh = 0;
    ASSERT_TRUE(Connect(another)) << ProgramOutput();
    EXPECT_TRUE(WaitForStatus(another, fresh, [](const ProgramStatus& s) { return s.state == "syncing"; }))
        << ProgramOutput();
    simulator->control("DELETE", "/control/frames");
    EXPECT_TRUE(FramesArrive()) << ProgramOutput();
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

namespace {

// A connection to the remote control that sends half a request line and nothing more; -1 when it
// could not be made.
int OpenUnfinishedHandshake() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kProgramControlPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::send(fd, "GET / HT", 8, MSG_NOSIGNAL) != 8) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Threads that each open another unfinished handshake every period, keeping the earlier ones open
// until they stop (the program closes them meanwhile, or refuses them).
class HandshakeReopeners {
public:
    HandshakeReopeners(int threads, std::chrono::milliseconds period) {
        for (int i = 0; i < threads; ++i) {
            workers.emplace_back([this, period] {
                std::vector<int> open;
                while (!stop) {
                    const int fd = OpenUnfinishedHandshake();
                    if (fd >= 0) {
                        open.push_back(fd);
                        ++opened;
                    }
                    std::this_thread::sleep_for(period);
                }
                for (const int fd : open) ::close(fd);
            });
        }
    }
    ~HandshakeReopeners() {
        stop = true;
        for (std::thread& worker : workers) worker.join();
    }
    std::atomic<int> opened{0};

private:
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
};

}  // namespace

// Connections that never finish their opening handshake, held open or re-opened as fast as they are
// closed, cannot keep out a client whose handshake is complete: a newcomer beyond the handshakes'
// cap closes the one that has waited longest, and those left are closed at the deadline.
TEST_F(RemoteControlProgramTest, UnfinishedHandshakesKeepNoCompleteClientOut) {
    struct Abuse {
        const char* name;
        int held;        // unfinished handshakes opened once and held
        int reopeners;   // threads re-opening one every 50 ms
    };
    const Abuse abuses[] = {
        {"eight unfinished handshakes held open", 8, 0},
        {"four threads re-opening an unfinished handshake every 50 ms", 0, 4},
    };
    constexpr auto kAdmitted = 2s * kSanitizerWaitFactor;
    RemoteClient first;
    ASSERT_TRUE(Connect(first)) << ProgramOutput();
    for (const Abuse& abuse : abuses) {
        SCOPED_TRACE(abuse.name);
        std::vector<int> held;
        for (int i = 0; i < abuse.held; ++i) {
            held.push_back(OpenUnfinishedHandshake());
            ASSERT_GE(held.back(), 0);
        }
        HandshakeReopeners reopeners(abuse.reopeners, 50ms);
        if (abuse.reopeners > 0) {
            ASSERT_TRUE(Eventually([&] { return reopeners.opened >= 4 * abuse.reopeners; }, 10s));
        }
        // A complete client tries again at once each time it is turned away.
        const auto started = std::chrono::steady_clock::now();
        int attempts = 0;
        bool admitted = false;
        while (!admitted && std::chrono::steady_clock::now() - started < kAdmitted) {
            RawClient client;
            ++attempts;
            admitted = client.Open();
        }
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        std::printf("%s: a complete client %s after %lld ms and %d handshakes\n", abuse.name,
                    admitted ? "was admitted" : "was still kept out", static_cast<long long>(waited.count()),
                    attempts);
        EXPECT_TRUE(admitted) << attempts << " complete handshakes were turned away\n" << ProgramLog();
        // Every held connection has been ended by the program: closed for a newcomer or at the deadline.
        for (const int fd : held) {
            const timeval timeout{15, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
            char byte = 0;
            const ssize_t got = ::recv(fd, &byte, 1, 0);
            EXPECT_TRUE(got == 0 || (got < 0 && errno == ECONNRESET)) << "still open: " << got << " " << errno;
            ::close(fd);
        }
    }
    EXPECT_TRUE(first.Connected());
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}
