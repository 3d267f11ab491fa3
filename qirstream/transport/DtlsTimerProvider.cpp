#include "qirstream/transport/DtlsTimerProvider.h"

namespace qirstream {

DtlsTimerProvider::DtlsTimerProvider()
    : created_(std::chrono::steady_clock::now())
{
}

void DtlsTimerProvider::Refresh()
{
    elapsedMs_ =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - created_).count();
}

void DtlsTimerProvider::SetDelay(int intermediateMs, int finalMs)
{
    Refresh();
    intermediateMs_ = intermediateMs;
    finalMs_ = finalMs;
    markMs_ = elapsedMs_;
}

int DtlsTimerProvider::GetDelay()
{
    Refresh();
    if (finalMs_ == 0) {
        return -1;
    }
    const std::int64_t passed = elapsedMs_ - markMs_;
    if (passed >= finalMs_) {
        return 2;
    }
    if (passed >= intermediateMs_) {
        return 1;
    }
    return 0;
}

} // namespace qirstream
