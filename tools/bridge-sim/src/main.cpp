#include <csignal>
#include <cstdio>
#include <iostream>

#include "SimOptions.h"
#include "Simulator.h"

namespace {

// Blocks the stop signals in every thread (the listeners inherit the mask) so that the main
// thread alone receives them through sigwait.
sigset_t blockStopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

}  // namespace

int main(int argc, char** argv) {
    bridgesim::SimOptions options;
    std::string error;
    if (!options.parse(argc, argv, error)) {
        std::cerr << "qir-bridge-sim: " << error << "\n";
        return 2;
    }
    if (options.help) {
        std::cout << bridgesim::SimOptions::usage();
        return 0;
    }
    // A peer that vanishes mid-write must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    const sigset_t signals = blockStopSignals();

    bridgesim::Simulator simulator(std::move(options));
    if (!simulator.open(error)) {
        std::cerr << "qir-bridge-sim: " << error << "\n";
        return 1;
    }
    simulator.start();
    std::printf("ready\n");
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    simulator.stop();
    std::printf("stopped\n");
    return 0;
}
