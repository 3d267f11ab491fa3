#pragma once

#include "qirstream/model/ITimeProvider.h"

#include <cstdint>

namespace qirstream {

class ITimeManager : public ITimeProvider {
public:
    ~ITimeManager() override = default;
    virtual void Sleep(int64_t milliseconds) = 0;
    virtual void UpdateTime() = 0;
};

} // namespace qirstream
