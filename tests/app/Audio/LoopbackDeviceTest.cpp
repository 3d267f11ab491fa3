#include "common/app/LoopbackFixture.h"

#include <unistd.h>

namespace {

using Audio::LoopbackDevice;
using Audio::PulseSinkInput;
using corvane::test::LoopbackTest;
using corvane::test::PulsePlayer;
using corvane::test::PulseServer;
using corvane::test::PulseServerOptions;

PulseSinkInput Input(std::uint32_t index, std::uint32_t sink, const std::string& name, int pid,
                     std::uint32_t client = PA_INVALID_INDEX)
{
    PulseSinkInput input;
    input.index = index;
    input.sink = sink;
    input.client = client == PA_INVALID_INDEX ? static_cast<std::uint32_t>(pid) : client;
    input.applicationName = name;
    input.applicationId = name;
    input.processId = pid;
    return input;
}

TEST(LoopbackDeviceLists, ClientsAndChosenStreamsKeepCreationOrderAndLeaveOutOthers)
{
    const int self = static_cast<int>(getpid());
    const std::vector<PulseSinkInput> inputs = {
        Input(9, 3, "zed", 900),      // on the device, made last
        Input(4, 3, "alpha", 400),    // on the device
        Input(5, 1, "beta", 500),     // on another sink
        Input(6, 3, "Corvane", self), // this process
        Input(7, 3, "", 700),         // no application
        Input(8, 3, "alpha", 400),    // a second stream of alpha
        Input(10, 3, "alpha", 410),   // another alpha process
        Input(11, 1, "x", 400),       // alpha's process on another sink
    };
    EXPECT_EQ(LoopbackDevice::Clients(inputs, 3), (std::vector<int>{400, 400, 900, 410}));
    EXPECT_EQ(LoopbackDevice::Clients(inputs, 2), std::vector<int>());

    struct Case {
        std::string application;
        std::vector<std::uint32_t> connections;
        std::vector<std::uint32_t> streams;
    };
    const std::vector<Case> cases = {
        {"alpha", {400, 410}, {4, 8, 10}},
        {"zed", {900}, {9}},
        {"beta", {}, {}},
        {"Corvane", {}, {}},
        {"", {}, {}},
        {"Alpha", {}, {}},
    };
    for (const auto& c : cases) {
        const auto connections = LoopbackDevice::ConnectionsOf(inputs, 3, c.application);
        EXPECT_EQ(connections, c.connections) << c.application;
        EXPECT_EQ(LoopbackDevice::StreamsOf(inputs, 3, connections), c.streams) << c.application;
    }
}

// Plays silence into a sink from this process, as the program's own streams would.
class OwnPlayback {
public:
    explicit OwnPlayback(const std::string& sink) : connection("Corvane", "OwnPlayback")
    {
        if (!connection.Connect()) {
            return;
        }
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 48000, 2};
        Audio::PulseConnection::Lock lock(connection);
        stream = pa_stream_new(connection.Context(), "own", &spec, nullptr);
        pa_stream_set_write_callback(
            stream,
            [](pa_stream* s, std::size_t bytes, void*) {
                std::vector<std::uint8_t> zeros(bytes, 0);
                pa_stream_write(s, zeros.data(), bytes, nullptr, 0, PA_SEEK_RELATIVE);
            },
            nullptr);
        pa_stream_connect_playback(stream, sink.c_str(), nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr);
    }
    ~OwnPlayback()
    {
        if (stream != nullptr) {
            Audio::PulseConnection::Lock lock(connection);
            pa_stream_set_write_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
    }

private:
    Audio::PulseConnection connection;
    pa_stream* stream = nullptr;
};

TEST_F(LoopbackTest, LoadActionMakesTheDeviceTheServiceFindsOnceEvenWhenRepeated)
{
    StartServer();
    EXPECT_EQ(service->FindLoopbackDevice(), "");
    EXPECT_EQ(service->GetDriverVersion(), -1);
    EXPECT_TRUE(service->GetLoopbackClients().empty());
    EXPECT_FALSE(service->SetApplicationToCapture("alpha")) << "no device to choose on";

    ASSERT_TRUE(service->LoadAudioCaptureDriver());
    EXPECT_EQ(service->FindLoopbackDevice(), "corvane_audio");
    EXPECT_EQ(service->GetDriverVersion(), 1);
    ASSERT_TRUE(service->LoadAudioCaptureDriver());
    const auto modules = server.Pactl({"list", "short", "modules"}).output;
    std::size_t loaded = 0;
    for (std::size_t at = modules.find("sink_name=corvane_audio"); at != std::string::npos;
         at = modules.find("sink_name=corvane_audio", at + 1)) {
        ++loaded;
    }
    EXPECT_EQ(loaded, 1u) << modules;
    const auto sinks = server.Pactl({"list", "sinks"}).output;
    EXPECT_NE(sinks.find("Description: Corvane Audio\n"), std::string::npos) << sinks;
    EXPECT_NE(sinks.find("corvane.driver.version = \"1\""), std::string::npos);
    // pactl prints the sink's sample format as "Sample Spec…: float32le 2ch 48000Hz".
    EXPECT_NE(sinks.find(": float32le "), std::string::npos) << sinks;
    EXPECT_EQ(server.Pactl({"get-default-sink"}).output, "speakers\n") << "loading does not take the output";
}

TEST_F(LoopbackTest, ServiceFindsOnlyTheExactDescriptionAndReadsAForeignVersion)
{
    PulseServerOptions options;
    options.extraLines = {
        "load-module module-null-sink sink_name=near sink_properties=\"device.description='Corvane Audio 2'\"",
        DeviceLine(2)};
    StartServer(options);
    EXPECT_EQ(service->FindLoopbackDevice(), "corvane_audio");
    EXPECT_EQ(service->GetDriverVersion(), 2);
    ASSERT_TRUE(service->LoadAudioCaptureDriver()) << "a device exists already; nothing is loaded";
    EXPECT_EQ(service->GetDriverVersion(), 2);
}

TEST_F(LoopbackTest, ClientListHoldsApplicationsPlayingIntoTheDeviceButNotThisProcess)
{
    StartServer();
    ASSERT_TRUE(service->LoadAudioCaptureDriver());
    PulsePlayer alpha;
    PulsePlayer zed;
    PulsePlayer elsewhere;
    ASSERT_TRUE(Play(alpha, "alpha", PulseServer::Signal::Sine, 0.1f));
    ASSERT_TRUE(WaitForStreams(1));
    ASSERT_TRUE(Play(zed, "zed", PulseServer::Signal::Noise, 0.1f));
    ASSERT_TRUE(elsewhere.Start(server, {"beta", "beta", ""}, Signal(PulseServer::Signal::Sine, 0.1f), "speakers"));
    OwnPlayback own(Audio::LoopbackDevice::kSinkName);
    ASSERT_TRUE(WaitForStreams(4));

    EXPECT_EQ(service->GetLoopbackClients(), (std::vector<int>{alpha.Pid(), zed.Pid()}));

    // The choice takes the application's streams of the moment; a stream it opens later joins only
    // when it is chosen again.
    ASSERT_TRUE(service->SetApplicationToCapture("zed"));
    EXPECT_EQ(service->GetApplicationToCapture(), "zed");
    const auto chosen = service->GetCapturedStreams();
    ASSERT_EQ(chosen.size(), 1u);
    PulsePlayer zedAgain;
    ASSERT_TRUE(Play(zedAgain, "zed", PulseServer::Signal::Noise, 0.1f));
    ASSERT_TRUE(WaitForStreams(5));
    EXPECT_EQ(service->GetCapturedStreams(), chosen);
    ASSERT_TRUE(service->SetApplicationToCapture("zed"));
    EXPECT_EQ(service->GetCapturedStreams().size(), 2u);
    ASSERT_TRUE(service->SetApplicationToCapture(""));
    EXPECT_TRUE(service->GetCapturedStreams().empty());

    zed.Stop();
    zedAgain.Stop();
    ASSERT_TRUE(WaitForPactl({"list", "sink-inputs"}, "application.name = \"zed\"", false));
    EXPECT_EQ(service->GetLoopbackClients(), (std::vector<int>{alpha.Pid()}));
}

}  // namespace
