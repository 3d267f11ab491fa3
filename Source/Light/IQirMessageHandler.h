#pragma once

namespace Qir {

// The handle of a registered feedback listener: the registration lasts while the handle lives.
class IQirMessageHandler {
public:
    virtual ~IQirMessageHandler() = default;
};

}  // namespace Qir
