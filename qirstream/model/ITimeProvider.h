#pragma once

#include <cstdint>

namespace qirstream {

class ITimeProvider {
public:
    virtual ~ITimeProvider() = default;
    // The current time in milliseconds.
    virtual int64_t Now() = 0;
};

} // namespace qirstream
