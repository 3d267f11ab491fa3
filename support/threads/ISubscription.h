#pragma once

namespace support {

// One connection of a callback to a signal.
class ISubscription {
public:
    virtual ~ISubscription() = default;

    // Connects the callback (again).
    virtual void subscribe() = 0;
    // Disconnects the callback.
    virtual void unsubscribe() = 0;
};

}  // namespace support
