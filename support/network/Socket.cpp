#include "support/network/Socket.h"

namespace support {

Socket::Socket(const SocketAddress& local_address) : local_address(local_address) {}

}  // namespace support
