// corvane-online-peer: the online services for tests and manual runs, on loopback only.
//
//   corvane-online-peer --cert FILE --key FILE [--s3-key-id ID --s3-secret SECRET]
//                       [--updates JSON] [--beta JSON] [--package NAME=FILE]...
//                       [--service-pace PACE] [--s3-pace PACE]
//
// PACE: prompt, never, headers, trickle, late or drain (see OnlinePeer::Pace).
//
// Prints "https port N", "s3 port N", then "ready", and serves until SIGTERM or SIGINT.

#include "tools/online-peer/OnlinePeer.h"

#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void OnSignal(int) {
    stopRequested = 1;
}

int Usage() {
    std::fprintf(stderr,
                 "Usage: corvane-online-peer --cert FILE --key FILE [--s3-key-id ID --s3-secret SECRET]\n"
                 "                           [--updates JSON] [--beta JSON] [--package NAME=FILE]...\n"
                 "                           [--service-pace PACE] [--s3-pace PACE]\n"
                 "Serves the update, beta-access and analytics endpoints over HTTPS and an S3 bucket that\n"
                 "checks SigV4 signatures over HTTP, on 127.0.0.1 and free ports. The services (and the\n"
                 "bucket) answer at their PACE: prompt (at once), never (the connection is held), headers\n"
                 "(the headers, then nothing), trickle (a byte every half second for %d s), late (in full\n"
                 "after %d s) or drain (the request's body is read at %d bytes a second).\n",
                 corvane::peer::OnlinePeer::kTrickleSeconds, corvane::peer::OnlinePeer::kLateSeconds,
                 corvane::peer::OnlinePeer::kDrainBytesPerSecond);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    corvane::peer::OnlinePeer::Options options;
    std::string updates, beta;
    std::vector<std::pair<std::string, std::string>> packages;
    using Pace = corvane::peer::OnlinePeer::Pace;
    Pace servicePace = Pace::Prompt;
    Pace s3Pace = Pace::Prompt;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const std::string value = argv[++i];
        if (arg == "--cert")
            options.certificateFile = value;
        else if (arg == "--key")
            options.privateKeyFile = value;
        else if (arg == "--s3-key-id")
            options.s3AccessKeyId = value;
        else if (arg == "--s3-secret")
            options.s3SecretKey = value;
        else if (arg == "--updates")
            updates = value;
        else if (arg == "--beta")
            beta = value;
        else if (arg == "--service-pace" || arg == "--s3-pace") {
            if (!corvane::peer::OnlinePeer::PaceNamed(value, arg == "--s3-pace" ? s3Pace : servicePace))
                return Usage();
        } else if (arg == "--package") {
            const size_t equals = value.find('=');
            if (equals == std::string::npos)
                return Usage();
            std::ifstream file(value.substr(equals + 1), std::ios::binary);
            std::stringstream bytes;
            bytes << file.rdbuf();
            packages.emplace_back(value.substr(0, equals), bytes.str());
        } else {
            return Usage();
        }
    }
    if (options.certificateFile.empty() || options.privateKeyFile.empty())
        return Usage();

    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    try {
        corvane::peer::OnlinePeer peer(options);
        if (!updates.empty())
            peer.SetUpdateAnswer(200, updates);
        if (!beta.empty())
            peer.SetBetaAnswer(200, beta);
        for (const auto& [name, bytes] : packages)
            peer.SetPackage(name, bytes);
        peer.SetServicePace(servicePace);
        peer.SetS3Pace(s3Pace);
        std::printf("https port %d\ns3 port %d\nready\n", peer.HttpsPort(), peer.S3Port());
        std::fflush(stdout);
        while (!stopRequested)
            ::pause();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "corvane-online-peer: %s\n", error.what());
        return 1;
    }
    return 0;
}
