#include "support/network/NetworkDelegate.h"

#include <mutex>
#include <utility>

#include "support/network/NetworkDelegateImpl.h"

namespace support {

namespace {

struct DelegateSlot {
    std::mutex mutex;
    std::shared_ptr<NetworkDelegate> delegate = std::make_shared<NetworkDelegateImpl>();
};

DelegateSlot& delegate_slot() {
    static DelegateSlot slot;
    return slot;
}

}  // namespace

std::vector<NetworkInterface> get_network_interfaces() {
    DelegateSlot& slot = delegate_slot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    return slot.delegate->get_network_interfaces();
}

bool is_wifi_connected() {
    DelegateSlot& slot = delegate_slot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    return slot.delegate->is_wifi_connected();
}

std::shared_ptr<NetworkDelegate> set_network_delegate(std::shared_ptr<NetworkDelegate> delegate) {
    if (!delegate) {
        delegate = std::make_shared<NetworkDelegateImpl>();
    }
    DelegateSlot& slot = delegate_slot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    std::swap(slot.delegate, delegate);
    return delegate;
}

}  // namespace support
