#include "support/network/SocketUdpDelegatorProvider.h"

#include <mutex>
#include <utility>

#include "support/network/SocketUdpDelegatorProviderImpl.h"

namespace support {

namespace {

struct ProviderSlot {
    std::mutex mutex;
    std::shared_ptr<SocketUdpDelegatorProvider> provider = std::make_shared<SocketUdpDelegatorProviderImpl>();
};

ProviderSlot& provider_slot() {
    static ProviderSlot slot;
    return slot;
}

}  // namespace

void set_socket_udp_delegator_provider(std::shared_ptr<SocketUdpDelegatorProvider> provider) {
    if (!provider) {
        provider = std::make_shared<SocketUdpDelegatorProviderImpl>();
    }
    ProviderSlot& slot = provider_slot();
    std::unique_lock<std::mutex> lock(slot.mutex);
    std::swap(slot.provider, provider);
    lock.unlock();
    // `provider` holds the previous one and releases it here, outside the lock.
}

std::shared_ptr<SocketUdp> make_socket_udp_delegate(const SocketAddress& address) {
    ProviderSlot& slot = provider_slot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    return slot.provider->get_delegate(address);
}

}  // namespace support
