// qir-stream-send: opens an entertainment stream to an address and port (DTLS 1.2 PSK,
// or plain UDP with --udp) and sends a test pattern at a fixed rate.

#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeSettings.h"
#include "qirstream/model/Color.h"
#include "qirstream/model/Group.h"
#include "qirstream/model/Light.h"
#include "qirstream/transport/DTLSClient.h"
#include "qirstream/transport/DtlsConnector.h"
#include "qirstream/transport/DtlsEntropyProvider.h"
#include "qirstream/transport/DtlsTimerProvider.h"
#include "qirstream/transport/DtlsUdpClient.h"
#include "qirstream/transport/MbedtlsClientPlatform.h"
#include "qirstream/transport/MbedtlsClientWrapper.h"
#include "qirstream/transport/ProtocolSerializer.h"
#include "qirstream/transport/UdpConnector.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>

using namespace qirstream;

namespace {

struct Options {
    std::string address = "127.0.0.1";
    int port = 2100;
    std::string identity;
    std::string key;
    bool udp = false;
    int frames = 100;
    int channels = 3;
    int protocol = 2;
    int rate = 50;
    int maxTimeoutMs = DTLSClient::DefaultMaximumTimeoutMs;
    std::string group = "1a8d99cc-967b-44f2-9202-43f976c0fa6b";
};

void Usage() {
    std::cerr << "usage: qir-stream-send [--address A] [--port P] (--identity ID --key HEX32 | --udp)\n"
                 "                       [--frames N] [--channels C] [--protocol 1|2] [--rate HZ]\n"
                 "                       [--group ID] [--max-timeout MS]\n"
                 "  A is an IPv4 address, HEX32 16 bytes in hexadecimal, ID a 36-character area id.\n";
}

// The whole text is the address of one host: nothing after it is dropped, and neither the
// unspecified nor the broadcast address passes.
bool IsIpv4Literal(const std::string& address) {
    in_addr parsed{};
    return address.find('\0') == std::string::npos && ::inet_pton(AF_INET, address.c_str(), &parsed) == 1 &&
           parsed.s_addr != htonl(INADDR_ANY) && parsed.s_addr != htonl(INADDR_BROADCAST);
}

// The pre-shared key: 16 bytes as 32 hexadecimal digits.
bool IsHexKey(const std::string& key) {
    return key.size() == 32 && std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isxdigit(c); });
}

bool ParseOptions(int argc, char** argv, Options& options) {
    std::map<std::string, std::string*> texts = {{"--address", &options.address},
                                                 {"--identity", &options.identity},
                                                 {"--key", &options.key},
                                                 {"--group", &options.group}};
    std::map<std::string, int*> numbers = {{"--port", &options.port},         {"--frames", &options.frames},
                                           {"--channels", &options.channels}, {"--protocol", &options.protocol},
                                           {"--rate", &options.rate},         {"--max-timeout", &options.maxTimeoutMs}};
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--udp") {
            options.udp = true;
        } else if (texts.count(name) != 0 && i + 1 < argc) {
            *texts[name] = argv[++i];
        } else if (numbers.count(name) != 0 && i + 1 < argc) {
            const std::string text = argv[++i];
            int value = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 ||
                value > 1000000) {
                return false;
            }
            *numbers[name] = value;
        } else {
            return false;
        }
    }
    const bool credentials = options.udp || (!options.identity.empty() && IsHexKey(options.key));
    return credentials && IsIpv4Literal(options.address) && (options.protocol == 1 || options.protocol == 2) &&
           options.rate > 0 && options.port > 0 && options.port < 65536 && options.channels <= 255 &&
           (options.protocol == 1 || options.group.size() == 36);
}

class PrintingNotifier : public IClientNotifier {
public:
    void OnHandshakeFailed() override {
        std::fputs(DtlsConnector::HandshakeFailedText, stdout);
        std::fflush(stdout);
    }
    void OnConnectionLost() override {}
};

// One way of carrying the messages: a DTLS client with chosen handshake bounds or a UDP connector.
class Sender {
public:
    explicit Sender(const Options& options) : mOptions(options) {
        if (options.udp) {
            udp_ = std::make_unique<UdpConnector>();
            return;
        }
        auto platform = std::make_shared<MbedtlsClientPlatform>(
            &Logger::WriteToStandardOutput, std::make_shared<DtlsEntropyProvider>(),
            std::make_shared<DtlsTimerProvider>(), std::make_shared<DtlsUdpClient>());
        dtls_ = std::make_unique<DTLSClient>(std::make_shared<MbedtlsClientWrapper>(platform), options.maxTimeoutMs,
                                             DTLSClient::DefaultMinimumTimeoutMs, &notifier_);
    }

    bool Open() {
        if (udp_) {
            auto bridge = std::make_shared<Bridge>("", mOptions.address, true, std::make_shared<BridgeSettings>());
            return udp_->Connect(bridge, static_cast<std::uint16_t>(mOptions.port));
        }
        const PSKInfo key(mOptions.identity.c_str(), DtlsConnector::DecodeHexKey(mOptions.key));
        return dtls_->Connect(mOptions.address.c_str(), std::to_string(mOptions.port).c_str(), &key);
    }

    bool Send(const std::vector<std::uint8_t>& message) {
        if (udp_) {
            return udp_->Send(message.data(), static_cast<std::uint32_t>(message.size()));
        }
        return dtls_->Send(message.data(), static_cast<std::uint32_t>(message.size())) > 0;
    }

    void Close() {
        if (udp_) {
            udp_->Disconnect();
        } else {
            dtls_->Close();
        }
    }

private:
    const Options& mOptions;
    PrintingNotifier notifier_;
    std::unique_ptr<UdpConnector> udp_;
    std::unique_ptr<DTLSClient> dtls_;
};

// A rainbow that runs around the channels, one step per frame.
void PaintPattern(Group& group, int frame) {
    const auto held = group.GetLights();
    const auto& lights = *held;
    for (std::size_t i = 0; i < lights.size(); ++i) {
        const double phase = (frame + static_cast<double>(i) * 10.0) / 60.0 * 2.0 * M_PI;
        lights[i]->SetColor(Color(0.5 + 0.5 * std::sin(phase), 0.5 + 0.5 * std::sin(phase + 2.094),
                                  0.5 + 0.5 * std::sin(phase + 4.189)));
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        Usage();
        return 2;
    }
    auto group = std::make_shared<Group>();
    group->SetId(options.group);
    for (int channel = 0; channel < options.channels; ++channel) {
        auto light = std::make_shared<Light>();
        light->SetId(std::to_string(channel));
        group->GetLights()->push_back(light);
    }
    auto streamOptions = std::make_shared<StreamOptions>();
    streamOptions->group = group;
    streamOptions->isVornV2 = options.protocol == 2;

    Sender sender(options);
    const auto handshakeStart = std::chrono::steady_clock::now();
    if (!sender.Open()) {
        std::fprintf(stderr, "qir-stream-send: could not open the stream to %s:%d\n", options.address.c_str(),
                     options.port);
        return 1;
    }
    const double handshakeMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - handshakeStart).count();
    std::printf("handshake: %.2f ms\n", handshakeMs);

    const auto period = std::chrono::microseconds(1000000 / options.rate);
    auto next = std::chrono::steady_clock::now();
    int sent = 0;
    for (int frame = 0; frame < options.frames; ++frame) {
        PaintPattern(*group, frame);
        const auto message = ProtocolSerializer(streamOptions).Serialize(static_cast<std::uint8_t>(frame));
        if (sender.Send(message)) {
            ++sent;
        }
        next += period;
        std::this_thread::sleep_until(next);
    }
    sender.Close();
    std::printf("frames sent: %d of %d\n", sent, options.frames);
    return sent == options.frames ? 0 : 1;
}
