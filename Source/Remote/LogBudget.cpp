#include "Source/Remote/LogBudget.h"

#include <algorithm>

namespace Corvane {

LogBudget::LogBudget(std::size_t capacity, std::size_t refillPerSecond, Clock::time_point now)
    : mCapacity(static_cast<double>(capacity)),
      mRefillPerSecond(static_cast<double>(refillPerSecond)),
      mAvailable(static_cast<double>(capacity)),
      mLast(now) {}

bool LogBudget::Take(std::size_t bytes, Clock::time_point now) {
    if (now > mLast) {
        const double seconds = std::chrono::duration<double>(now - mLast).count();
        mAvailable = std::min(mCapacity, mAvailable + seconds * mRefillPerSecond);
        mLast = now;
    }
    const auto wanted = static_cast<double>(bytes);
    if (wanted > mAvailable)
        return false;
    mAvailable -= wanted;
    return true;
}

}  // namespace Corvane
