#pragma once

#include "qirstream/bridge/IBridgeAuthenticator.h"
#include "qirstream/bridge/IBridgeHttpClient.h"

#include <string>

namespace support {
class JSONNode;
}

namespace qirstream {

class Authenticator : public IBridgeAuthenticator {
public:
    explicit Authenticator(std::shared_ptr<IBridgeHttpClient> httpClient);
    ~Authenticator() override;

    void Authenticate(std::shared_ptr<Bridge> bridge, std::shared_ptr<AppSettings> settings,
                      std::function<void(std::shared_ptr<Bridge>)> callback) override;
    std::shared_ptr<Bridge> MigrateBridge(std::shared_ptr<Bridge> oldBridge,
                                          std::shared_ptr<BridgeList> candidates) override;

    // "<app name>#<device name>": both without "#", cut to 20 and 19 bytes at a character boundary.
    static std::string GetDeviceType(const std::string& appName, const std::string& deviceName);
    // The registration body, byte for byte as the bridge expects it.
    static std::string GetRegistrationBody(const std::string& deviceType, bool generateClientKey);

private:
    static void ParseSuccessResponse(const support::JSONNode& root, Bridge& bridge);
    static void ParseErrorResponse(const support::JSONNode& root, Bridge& bridge);
    bool ProbeCandidate(const std::shared_ptr<Bridge>& candidate);

    std::shared_ptr<IBridgeHttpClient> httpClient;
};

} // namespace qirstream
