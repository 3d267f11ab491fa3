#pragma once

#include "qirstream/model/FeedbackMessage.h"

#include <bitset>
#include <functional>

namespace Qir {

// The filters and the callback of a feedback listener.
using FeedbackIdMask = std::bitset<64>;
using RequestTypeMask = std::bitset<32>;
using FeedbackTypeMask = std::bitset<2>;
using FeedbackCallback = std::function<void(const qirstream::FeedbackMessage&)>;

// The handle of a registered feedback listener: the registration lasts while the handle lives.
class IQirMessageHandler {
public:
    virtual ~IQirMessageHandler() = default;
};

}  // namespace Qir
