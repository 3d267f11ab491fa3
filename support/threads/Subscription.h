#pragma once

#include "support/threads/ISubscription.h"
#include "support/threads/Proxy.h"

#include <memory>

namespace support {

// Handle of one signal connection. Copies share the connection; the callback is disconnected
// when the last handle sharing it is destroyed or reassigned.
class Subscription : public Proxy<ISubscription> {
public:
    Subscription() = default;
    Subscription(std::shared_ptr<ISubscription> connection);
    Subscription(const Subscription&) = default;
    Subscription(Subscription&&) noexcept = default;
    Subscription& operator=(const Subscription&) = default;
    Subscription& operator=(Subscription&&) noexcept = default;
    ~Subscription() override = default;

    void subscribe() override;
    void unsubscribe() override;
};

}  // namespace support
