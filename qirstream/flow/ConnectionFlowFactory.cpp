#include "qirstream/flow/ConnectionFlowFactory.h"

#include "qirstream/bridge/Authenticator.h"
#include "qirstream/bridge/BridgeSearcher.h"
#include "qirstream/retrieval/BridgeConfigRetriever.h"
#include "qirstream/retrieval/ConfigRetriever.h"

namespace qirstream {

ConnectionFlowFactory::ConnectionFlowFactory(std::shared_ptr<BridgeSettings> bridgeSettings,
                                             std::shared_ptr<IBridgeHttpClient> httpClient,
                                             std::shared_ptr<IMessageDispatcher> messageDispatcher,
                                             std::shared_ptr<IBridgeStorageAccessor> storageAccessor)
    : Settings(std::move(bridgeSettings))
    , HttpClient(std::move(httpClient))
    , Dispatcher(std::move(messageDispatcher))
    , StorageAccessor(std::move(storageAccessor))
{
}

std::shared_ptr<IBridgeSearcher> ConnectionFlowFactory::CreateSearcher()
{
    return std::make_shared<BridgeSearcher>(Settings, HttpClient);
}

std::shared_ptr<IBridgeAuthenticator> ConnectionFlowFactory::CreateAuthenticator()
{
    return std::make_shared<Authenticator>(HttpClient);
}

std::shared_ptr<IMessageDispatcher> ConnectionFlowFactory::GetMessageDispatcher()
{
    return Dispatcher;
}

std::shared_ptr<IBridgeStorageAccessor> ConnectionFlowFactory::GetStorageAccessor()
{
    return StorageAccessor;
}

std::shared_ptr<IConfigRetriever> ConnectionFlowFactory::CreateConfigRetriever(bool activationOverride,
                                                                               std::int32_t configurationType,
                                                                               bool vornV2)
{
    if (configurationType == 1 && vornV2) {
        return std::make_shared<BridgeConfigRetriever>(HttpClient, activationOverride);
    }
    return std::make_shared<ConfigRetriever>(HttpClient, activationOverride, configurationType);
}

} // namespace qirstream
