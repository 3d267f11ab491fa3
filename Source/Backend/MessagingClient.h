#pragma once

#include "Source/Backend/IBackend.h"
#include "Source/Backend/IMessagingClient.h"

#include <memory>

namespace Backend {

// The message centre's channel for remote messages. No service offers any, so a check is
// accepted and delivers nothing.
class MessagingClient : public IMessagingClient {
public:
    void SetBackend(std::shared_ptr<IBackend> backend) { mBackend = std::move(backend); }
    void Stop() {
        if (mBackend)
            mBackend->Stop();
    }
    bool CheckForNotifications(std::function<void(bool, uint32_t)>) override { return true; }
    const std::shared_ptr<IBackend>& GetBackend() const { return mBackend; }

private:
    std::shared_ptr<IBackend> mBackend;
};

}  // namespace Backend
