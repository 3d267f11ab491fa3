#pragma once

#include <memory>
#include <string>

namespace qirstream {

class AppSettings;
class BridgeSettings;
class Config;
class IBasicGroupLightController;
class IBridgeHttpClient;
class IBridgeStorageAccessor;
class IConnect;
class IConnectionMonitor;
class IConnector;
class IHttpClient;
class IMessageDispatcher;
class IMessageTranslator;
class IMixer;
class IStream;
class ITimeManager;
class StreamSettings;

// The SDK's own implementations of the facade's collaborators; each call makes new objects.
std::unique_ptr<IHttpClient> CreateDefaultHttpClient();
std::unique_ptr<ITimeManager> CreateDefaultTimeManager();
// A monitor over a streaming checker over a full-description configuration retriever.
std::unique_ptr<IConnectionMonitor> CreateDefaultConnectionMonitor(std::shared_ptr<IBridgeHttpClient> httpClient,
                                                                   std::shared_ptr<AppSettings> appSettings);
std::unique_ptr<IMixer> CreateDefaultMixer(std::shared_ptr<AppSettings> appSettings);
std::unique_ptr<IBridgeStorageAccessor> CreateDefaultBridgeStorageAccessor(
    const std::string& fileName, std::shared_ptr<AppSettings> appSettings,
    std::shared_ptr<BridgeSettings> bridgeSettings);
std::unique_ptr<IMessageDispatcher> CreateDefaultMessageDispatcher();
std::unique_ptr<IMessageTranslator> CreateDefaultMessageTranslator(std::string language);
// Plain UDP for streaming mode 1, DTLS for every other mode.
std::unique_ptr<IConnector> CreateDefaultConnector(std::shared_ptr<Config> config);
std::unique_ptr<IBasicGroupLightController> CreateDefaultBasicGroupLightController(
    std::shared_ptr<IBridgeHttpClient> httpClient);
std::unique_ptr<IStream> CreateDefaultStream(std::shared_ptr<StreamSettings> streamSettings,
                                             std::shared_ptr<AppSettings> appSettings,
                                             std::shared_ptr<ITimeManager> timeManager,
                                             std::shared_ptr<IConnector> connector);
std::unique_ptr<IConnect> CreateDefaultConnect(std::shared_ptr<IBridgeHttpClient> httpClient,
                                               std::shared_ptr<IMessageDispatcher> dispatcher,
                                               std::shared_ptr<BridgeSettings> bridgeSettings,
                                               std::shared_ptr<AppSettings> appSettings,
                                               std::shared_ptr<IStream> stream,
                                               std::shared_ptr<IBridgeStorageAccessor> storageAccessor);

} // namespace qirstream
