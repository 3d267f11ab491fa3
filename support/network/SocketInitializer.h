#pragma once

// One-time process set-up of the socket layer. Nothing needs setting up on this platform; the
// hook stays so that a platform which does (a socket library start-up call) has its place.
class SocketInitializer {
public:
    static void Init();

private:
    SocketInitializer() = default;
};
