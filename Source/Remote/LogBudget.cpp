#include "Source/Remote/LogBudget.h"

#include <algorithm>

namespace Corvane {

LogBudget::LogBudget(std::size_t capacity, std::size_t refillPerSecond, Clock::time_point now)
    : m_capacity(static_cast<double>(capacity)),
      m_refillPerSecond(static_cast<double>(refillPerSecond)),
      m_available(static_cast<double>(capacity)),
      m_last(now) {}

bool LogBudget::Take(std::size_t bytes, Clock::time_point now) {
    if (now > m_last) {
        const double seconds = std::chrono::duration<double>(now - m_last).count();
        m_available = std::min(m_capacity, m_available + seconds * m_refillPerSecond);
        m_last = now;
    }
    const auto wanted = static_cast<double>(bytes);
    if (wanted > m_available) return false;
    m_available -= wanted;
    return true;
}

}  // namespace Corvane
