#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "StreamReceiver.h"

namespace bridgesim {

// Plain UDP entertainment stream (the program's simulator mode): every datagram is one message.
class UdpEndpoint {
public:
    explicit UdpEndpoint(StreamReceiver& receiver);
    ~UdpEndpoint();

    int bind(const std::string& host, int port);
    void start();
    void stop();

private:
    void loop();

    StreamReceiver& receiver_;
    int socket_ = -1;
    int mWake[2] = {-1, -1};
    std::thread mThread;
};

}  // namespace bridgesim
