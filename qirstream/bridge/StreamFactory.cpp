#include "qirstream/bridge/StreamFactory.h"

#include "qirstream/bridge/BridgeHttpClient.h"
#include "qirstream/bridge/HttpClient.h"
#include "qirstream/bridge/StreamStarter.h"

namespace qirstream {

StreamFactory::StreamFactory()
    : claim(std::make_shared<AreaClaim>())
{
}

std::shared_ptr<IStreamStarter> StreamFactory::CreateStreamStarter(std::shared_ptr<Bridge> bridge)
{
    auto httpClient = std::make_shared<HttpClient>();
    auto bridgeHttpClient = std::make_shared<BridgeHttpClient>(httpClient);
    return std::make_shared<StreamStarter>(std::move(bridge), std::move(bridgeHttpClient), claim);
}

} // namespace qirstream
