#pragma once

#include "Source/Backend/IBackend.h"
#include "Source/Backend/IMessagingClient.h"

#include <memory>

namespace Backend {

// The message centre's channel for remote messages. No service offers any, so a check is
// accepted and delivers nothing.
class MessagingClient : public IMessagingClient {
public:
    void SetBackend(std::shared_ptr<IBackend> backend) { m_backend = std::move(backend); }
    void Stop() {
        if (m_backend) m_backend->Stop();
    }
    bool CheckForNotifications(std::function<void(bool, uint32_t)>) override { return true; }
    const std::shared_ptr<IBackend>& GetBackend() const { return m_backend; }

private:
    std::shared_ptr<IBackend> m_backend;
};

}  // namespace Backend
