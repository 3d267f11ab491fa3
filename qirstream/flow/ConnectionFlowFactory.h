#pragma once

#include "qirstream/flow/IConnectionFlowFactory.h"

namespace qirstream {

class BridgeSettings;
class IBridgeHttpClient;

class ConnectionFlowFactory : public IConnectionFlowFactory {
public:
    ConnectionFlowFactory(std::shared_ptr<BridgeSettings> bridgeSettings, std::shared_ptr<IBridgeHttpClient> httpClient,
                          std::shared_ptr<IMessageDispatcher> messageDispatcher,
                          std::shared_ptr<IBridgeStorageAccessor> storageAccessor);

    std::shared_ptr<IBridgeSearcher> CreateSearcher() override;
    std::shared_ptr<IBridgeAuthenticator> CreateAuthenticator() override;
    std::shared_ptr<IMessageDispatcher> GetMessageDispatcher() override;
    std::shared_ptr<IBridgeStorageAccessor> GetStorageAccessor() override;
    // Only a full retrieval from a Vorn v2 capable bridge uses the resource-based retriever.
    std::shared_ptr<IConfigRetriever> CreateConfigRetriever(bool activationOverride, std::int32_t configurationType,
                                                            bool vornV2) override;

private:
    std::shared_ptr<BridgeSettings> Settings;
    std::shared_ptr<IBridgeHttpClient> HttpClient;
    std::shared_ptr<IMessageDispatcher> Dispatcher;
    std::shared_ptr<IBridgeStorageAccessor> StorageAccessor;
};

} // namespace qirstream
