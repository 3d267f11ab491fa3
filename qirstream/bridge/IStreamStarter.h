#pragma once

#include <cstdint>
#include <string>

namespace qirstream {

// Switches the streaming state of a bridge's entertainment area over REST.
class IStreamStarter {
public:
    virtual ~IStreamStarter() = default;

    // True when the selected group now streams for this application.
    virtual bool Start(std::int32_t activationOverride) = 0;
    virtual bool Start(bool force) = 0;
    virtual void Stop() = 0;
    virtual bool StopGroup(const std::string& groupId) = 0;
};

} // namespace qirstream
