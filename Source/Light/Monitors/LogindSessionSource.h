#pragma once

#include "Source/Light/Monitors/ISessionEventSource.h"

#include <memory>
#include <string>

namespace Qir {

// Sleep and wake from systemd-logind over D-Bus: the Manager's PrepareForSleep signal, with a
// "delay" sleep inhibitor held while awake so that the suspend work finishes before the system
// sleeps. With a session handler it also reports PrepareForShutdown(true) and the Lock and Unlock
// signals of the user's session. Runs its own thread with the bus connection.
class LogindSessionSource : public ISessionEventSource {
public:
    // An empty address means the system bus.
    explicit LogindSessionSource(std::string busAddress = {});
    ~LogindSessionSource() override;

    bool Start(Handler prepareForSleep) override;
    void Stop() override;
    void SetSessionHandler(SessionHandler handler) override;

private:
    class Worker;
    std::string mBusAddress;
    SessionHandler mSessionHandler;
    std::unique_ptr<Worker> mWorker;
};

}  // namespace Qir
