#include "qirstream/transport/DTLSClient.h"

#include <utility>

namespace qirstream {

DTLSClient::DTLSClient(std::shared_ptr<ClientWrapperBase> wrapper, int maximumTimeoutMs, int minimumTimeoutMs,
                       IClientNotifier* notifier, LogFunction logFunction)
    : wrapper_(std::move(wrapper))
    , notifier_(notifier)
    , logger_(logFunction, LogPrefix)
    , maximumTimeoutMs_(maximumTimeoutMs)
    , minimumTimeoutMs_(minimumTimeoutMs)
{
    logger_.Log("Build info: %s", BuildInfo);
}

DTLSClient::DTLSClient(std::shared_ptr<ClientWrapperBase> wrapper, IClientNotifier* notifier, LogFunction logFunction)
    : DTLSClient(std::move(wrapper), DefaultMaximumTimeoutMs, DefaultMinimumTimeoutMs, notifier, logFunction)
{
}

DTLSClient::DTLSClient(std::shared_ptr<ClientWrapperBase> wrapper, IClientNotifier* notifier)
    : DTLSClient(std::move(wrapper), notifier, &Logger::WriteToSdkLog)
{
}

DTLSClient::DTLSClient(std::shared_ptr<ClientWrapperBase> wrapper, int maximumTimeoutMs, int minimumTimeoutMs,
                       IClientNotifier* notifier)
    : DTLSClient(std::move(wrapper), maximumTimeoutMs, minimumTimeoutMs, notifier, &Logger::WriteToSdkLog)
{
}

DTLSClient::~DTLSClient()
{
    Close();
}

bool DTLSClient::Connect(const char* host, const char* port, const PSKInfo* key)
{
    std::lock_guard<std::mutex> lifecycle(lifecycleMutex_);
    CloseLocked();

    if (!wrapper_->Init(maximumTimeoutMs_, minimumTimeoutMs_)) {
        ReleaseFailedAttempt();
        return false;
    }
    if (!wrapper_->Connect(host, port, key)) {
        ReleaseFailedAttempt();
        return false;
    }
    if (wrapper_->Handshake()) {
        std::lock_guard<std::mutex> sending(sendMutex_);
        open_ = true;
        return true;
    }
    ReleaseFailedAttempt();
    if (notifier_ != nullptr) {
        notifier_->OnHandshakeFailed();
    }
    return false;
}

void DTLSClient::Close()
{
    std::lock_guard<std::mutex> lifecycle(lifecycleMutex_);
    CloseLocked();
}

int DTLSClient::Send(const unsigned char* data, std::uint32_t length)
{
    if (!open_) {
        return 0;
    }
    std::lock_guard<std::mutex> sending(sendMutex_);
    if (!open_) {
        return 0;
    }
    return wrapper_->Send(data, length);
}

void DTLSClient::CloseLocked()
{
    {
        std::lock_guard<std::mutex> sending(sendMutex_);
        if (!open_) {
            return;
        }
        open_ = false;
    }
    wrapper_->Close();
    wrapper_->Deinit();
}

// An attempt that failed after Init still holds the engine's contexts and its
// socket: release them now, so that repeated attempts leak nothing.
void DTLSClient::ReleaseFailedAttempt()
{
    wrapper_->Close();
    wrapper_->Deinit();
}

} // namespace qirstream
