#include "Source/Platform/DeviceLightingClient.h"

namespace DeviceLighting {

std::shared_ptr<DeviceLightingClient> DeviceLightingClient::Create(std::weak_ptr<Util::Executor> executor,
                                                                   Corsair::CueFunctions functions,
                                                                   Corsair::CueRetryTiming timing) {
    std::shared_ptr<DeviceLightingClient> client(new DeviceLightingClient());
    client->mRazer = std::make_shared<Razer::ChromaAPI>();
    client->mCorsair = std::make_shared<Corsair::PlatformCueAPI>(std::move(executor), std::move(functions), timing);
    return client;
}

std::shared_ptr<IDeviceAPI> DeviceLightingClient::GetDeviceAPI(int vendor) {
    switch (vendor) {
    case kRazer:
        return mRazer;
    case kCorsair:
        return mCorsair;
    default:
        return nullptr;
    }
}

void DeviceLightingClient::Init(int vendor, std::function<void()>& onFailure, bool flag) {
    if (const auto api = GetDeviceAPI(vendor)) {
        api->Init(onFailure, flag);
    }
}

void DeviceLightingClient::UnInit(int vendor) {
    if (const auto api = GetDeviceAPI(vendor)) {
        api->UnInit();
    }
}

bool DeviceLightingClient::IsSupported(int vendor) {
    const auto api = GetDeviceAPI(vendor);
    return api && api->IsSupported();
}

bool DeviceLightingClient::IsConnected(int vendor) {
    const auto api = GetDeviceAPI(vendor);
    return api && api->IsConnected();
}

bool DeviceLightingClient::HasError(int vendor) {
    const auto api = GetDeviceAPI(vendor);
    return api && api->HasError();
}

void DeviceLightingClient::Start() {
    ForEach([](IDeviceAPI& api) {
        if (!api.HasError()) {
            api.Start();
        }
    });
}

void DeviceLightingClient::Stop() {
    ForEach([](IDeviceAPI& api) { api.Stop(); });
}

void DeviceLightingClient::Suspend() {
    ForEach([](IDeviceAPI& api) { api.Suspend(); });
}

void DeviceLightingClient::Resume() {
    ForEach([](IDeviceAPI& api) { api.Resume(); });
}

void DeviceLightingClient::OnSessionLock() {
    ForEach([](IDeviceAPI& api) { api.OnSessionLock(); });
}

void DeviceLightingClient::OnSessionUnlock() {
    ForEach([](IDeviceAPI& api) { api.OnSessionUnlock(); });
}

void DeviceLightingClient::SetColor(float red, float green, float blue) {
    ForEach([&](IDeviceAPI& api) { api.SetColor(red, green, blue); });
}

}  // namespace DeviceLighting
