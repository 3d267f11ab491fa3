#include "qirstream/facade/DefaultCollaborators.h"

#include "qirstream/bridge/BasicGroupLightController.h"
#include "qirstream/bridge/BridgeFileStorageAccessor.h"
#include "qirstream/bridge/DummyTranslator.h"
#include "qirstream/bridge/HttpClient.h"
#include "qirstream/effects/Mixer.h"
#include "qirstream/facade/CollaboratorFactories.h"
#include "qirstream/facade/Config.h"
#include "qirstream/flow/BridgeStreamingChecker.h"
#include "qirstream/flow/Connect.h"
#include "qirstream/flow/ConnectionMonitor.h"
#include "qirstream/flow/MessageDispatcher.h"
#include "qirstream/model/TimeManager.h"
#include "qirstream/retrieval/ConfigRetriever.h"
#include "qirstream/transport/DtlsConnector.h"
#include "qirstream/transport/DtlsEntropyProvider.h"
#include "qirstream/transport/Stream.h"
#include "qirstream/transport/UdpConnector.h"

#include <utility>

namespace qirstream {

namespace {
constexpr int FullBridgeDescription = 1;
}

std::unique_ptr<IHttpClient> CreateDefaultHttpClient()
{
    return std::make_unique<HttpClient>();
}

std::unique_ptr<ITimeManager> CreateDefaultTimeManager()
{
    return std::make_unique<TimeManager>();
}

std::unique_ptr<IConnectionMonitor> CreateDefaultConnectionMonitor(std::shared_ptr<IBridgeHttpClient> httpClient,
                                                                   std::shared_ptr<AppSettings> appSettings)
{
    const bool activationOverride = appSettings->HasActivationOverride();
    std::shared_ptr<IConfigRetriever> retriever =
        std::make_shared<ConfigRetriever>(httpClient, activationOverride, FullBridgeDescription);
    std::shared_ptr<IBridgeStreamingChecker> checker =
        std::make_shared<BridgeStreamingChecker>(std::move(retriever), std::move(httpClient), nullptr);
    return std::make_unique<ConnectionMonitor>(std::move(checker));
}

std::unique_ptr<IMixer> CreateDefaultMixer(std::shared_ptr<AppSettings> appSettings)
{
    return std::make_unique<Mixer>(appSettings->GetLightsRetainColor());
}

std::unique_ptr<IBridgeStorageAccessor> CreateDefaultBridgeStorageAccessor(
    const std::string& fileName, std::shared_ptr<AppSettings> appSettings,
    std::shared_ptr<BridgeSettings> bridgeSettings)
{
    return std::make_unique<BridgeFileStorageAccessor>(fileName, std::move(appSettings), std::move(bridgeSettings));
}

std::unique_ptr<IMessageDispatcher> CreateDefaultMessageDispatcher()
{
    return std::make_unique<MessageDispatcher>();
}

std::unique_ptr<IMessageTranslator> CreateDefaultMessageTranslator(std::string language)
{
    return std::make_unique<DummyTranslator>(language);
}

std::unique_ptr<IConnector> CreateDefaultConnector(std::shared_ptr<Config> config)
{
    if (config->GetStreamingMode() == Config::StreamingModeUdp) {
        return std::make_unique<UdpConnector>();
    }
    std::shared_ptr<EntropyProviderBase> entropy = EntropyProviderFactory::create();
    return std::make_unique<DtlsConnector>(std::move(entropy), nullptr);
}

std::unique_ptr<IBasicGroupLightController> CreateDefaultBasicGroupLightController(
    std::shared_ptr<IBridgeHttpClient> httpClient)
{
    return std::make_unique<BasicGroupLightController>(std::move(httpClient));
}

std::unique_ptr<IStream> CreateDefaultStream(std::shared_ptr<StreamSettings> streamSettings,
                                             std::shared_ptr<AppSettings> appSettings,
                                             std::shared_ptr<ITimeManager> timeManager,
                                             std::shared_ptr<IConnector> connector)
{
    return std::make_unique<Stream>(std::move(streamSettings), std::move(appSettings), std::move(timeManager),
                                    std::move(connector));
}

std::unique_ptr<IConnect> CreateDefaultConnect(std::shared_ptr<IBridgeHttpClient> httpClient,
                                               std::shared_ptr<IMessageDispatcher> dispatcher,
                                               std::shared_ptr<BridgeSettings> bridgeSettings,
                                               std::shared_ptr<AppSettings> appSettings,
                                               std::shared_ptr<IStream> stream,
                                               std::shared_ptr<IBridgeStorageAccessor> storageAccessor)
{
    return std::make_unique<Connect>(std::move(httpClient), std::move(dispatcher), std::move(bridgeSettings),
                                     std::move(appSettings), std::move(stream), std::move(storageAccessor));
}

} // namespace qirstream
