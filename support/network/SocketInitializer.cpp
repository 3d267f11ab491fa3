#include "support/network/SocketInitializer.h"

void SocketInitializer::Init() {
    static const SocketInitializer instance;
    (void)instance;
}
