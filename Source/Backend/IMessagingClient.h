#pragma once

#include <cstdint>
#include <functional>

namespace Backend {

class IMessagingClient {
public:
    virtual ~IMessagingClient() = default;
    virtual bool CheckForNotifications(std::function<void(bool, uint32_t)> handler) = 0;
};

}  // namespace Backend
