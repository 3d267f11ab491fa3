#include "support/threads/Subscription.h"

#include <utility>

namespace support {

Subscription::Subscription(std::shared_ptr<ISubscription> connection) : Proxy<ISubscription>(std::move(connection)) {}

void Subscription::subscribe() {
    call(&ISubscription::subscribe);
}

void Subscription::unsubscribe() {
    call(&ISubscription::unsubscribe);
}

}  // namespace support
