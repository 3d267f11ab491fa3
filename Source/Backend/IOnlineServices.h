#pragma once

#include "Source/Backend/ICrashDumpClient.h"
#include "Source/Backend/IMessagingClient.h"
#include "Source/Backend/IUpdateClient.h"

#include <memory>

namespace Backend {

class IOnlineServices {
public:
    virtual ~IOnlineServices() = default;
    virtual void Stop() = 0;
    virtual std::shared_ptr<ICrashDumpClient> GetCrashDumpClient() = 0;
    virtual std::shared_ptr<IUpdateClient> GetUpdateClient() = 0;
    virtual std::shared_ptr<IMessagingClient> GetMessagingClient() = 0;
};

}  // namespace Backend
