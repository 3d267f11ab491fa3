#pragma once

#include "qirstream/bridge/IBasicGroupLightController.h"
#include "qirstream/bridge/IBridgeHttpClient.h"
#include "qirstream/model/Group.h"
#include "qirstream/model/Light.h"

#include <functional>
#include <mutex>

namespace support {
class JSONNode;
}

namespace qirstream {

// Version 1 bridges get one PUT to the group's action address; version 2 bridges get one PUT
// per light of the group, after the change has been written into the bridge model and carried
// over to the other groups that hold the same lights.
class BasicGroupLightController : public IBasicGroupLightController {
public:
    explicit BasicGroupLightController(std::shared_ptr<IBridgeHttpClient> httpClient);

    void SetActiveBridge(std::shared_ptr<Bridge> bridge) override;
    void SetOn(bool on) override;
    void SetBrightness(double brightness) override;
    void SetColor(double x, double y) override;
    void SetPreset(LightPreset preset, bool keepOnState) override;
    void SetBrightnessAndColor(double brightness, double x, double y, bool keepOnState) override;
    void SetScene(const std::string& sceneId) override;

    void UpdateLocalOnState(const GroupPtr& group, bool on);
    void UpdateLocalBrightness(const GroupPtr& group, double brightness);
    void UpdateLocalColor(const GroupPtr& group, bool setLightBrightness, double x, double y, double brightness);
    void SyncGroupLightStates(const GroupPtr& target, const LightList& sources, bool copyColor);
    std::string GetGroupActionUrl();

private:
    using LightStep = std::function<void(Light&)>;

    std::shared_ptr<Bridge> ActiveBridge();
    // The bridge when it is connectable and has its selected group; else null.
    std::shared_ptr<Bridge> ReadyBridge();
    void SendPutRequest(const std::shared_ptr<Bridge>& bridge, const std::string& url, const support::JSONNode& body);
    void SendToGroup(const std::shared_ptr<Bridge>& bridge, const support::JSONNode& body);
    // Model update first, then one request per light (with `beforeSend` run on each light just
    // before its request), then the other groups follow.
    void SendToLights(const std::shared_ptr<Bridge>& bridge, const std::function<void(const GroupPtr&)>& updateModel,
                      const LightStep& beforeSend, const support::JSONNode& body);

    std::shared_ptr<IBridgeHttpClient> httpClient;
    std::shared_ptr<Bridge> activeBridge;
    std::mutex mutex;
};

} // namespace qirstream
