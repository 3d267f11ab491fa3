#pragma once

#include "Source/Light/EntertainmentArea.h"
#include "Source/Light/IQirMessageHandler.h"
#include "Source/Light/SceneLightStates.h"
#include "qirstream/facade/QirStream.h"
#include "qirstream/model/Group.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Qir {

// Everything the program does with the lights: connecting, activating the entertainment stream,
// the area list, feedback, zones, scenes, single lights. Brightness is 0 to 1 throughout; x and y
// are CIE 1931 chromaticity. Operations run on the caller's thread; those that wait are named in
// their comments, all other requests are queued on the thread "CommandSender".
class IQirAPI {
public:
    using StreamListener = std::function<void(const std::shared_ptr<qirstream::QirStream>&)>;

    virtual ~IQirAPI() = default;

    // Connect waits when async is false.
    virtual void Connect(bool async) = 0;
    virtual void ConnectToNewBridge() = 0;
    virtual bool ConnectToKnownBridge(const std::string& bridgeId) = 0;
    virtual void ConnectToBridgeWithIp(const std::string& address) = 0;
    // With deleteFile the file goes and the SDK keeps what it loaded; else the SDK forgets all (waits).
    virtual void DeleteAllBridges(bool deleteFile) = 0;
    virtual int32_t GetKnownBridgeCount() = 0;
    virtual void Activate(bool async) = 0;
    virtual void Deactivate(bool async) = 0;
    virtual std::shared_ptr<qirstream::QirStream> GetStream() = 0;
    virtual int32_t GetAreaCount() = 0;
    virtual void GetAreas(int32_t& selectedIndex, std::vector<EntertainmentArea>& areas) = 0;
    virtual std::string GetActiveBridgeName() = 0;
    virtual bool SelectArea(int32_t index, bool async) = 0;
    virtual int32_t GetSelectedAreaIndex() = 0;
    virtual EntertainmentArea GetSelectedArea() = 0;
    // The selected area's brightness, without copying the area (read every frame while syncing);
    // that of an empty area when none is selected.
    virtual float GetSelectedAreaBrightness() = 0;
    virtual bool GetArea(int32_t index, EntertainmentArea& area) = 0;
    virtual int32_t GetAreaIndex(const std::string& groupId) = 0;
    virtual void SetSelectedAreaBrightness(float brightness) = 0;
    virtual int32_t GetCurrentAreaIndex() = 0;
    virtual bool ProcessFeedback() = 0;
    virtual std::shared_ptr<IQirMessageHandler> AddFeedbackListener(const FeedbackCallback& callback,
                                                                    const FeedbackIdMask& ids,
                                                                    const RequestTypeMask& requestTypes,
                                                                    const FeedbackTypeMask& feedbackTypes) = 0;
    virtual bool AreSelectedAreaLightsReachable(std::string& unreachableLightName) = 0;
    virtual int32_t GetReachableLightCount(const qirstream::GroupPtr& group) = 0;
    virtual bool IsActiveBridgeVornV2() = 0;
    // Waits for the bridge when it creates a zone.
    virtual void LinkAreaToZone(int32_t index, const std::string& zoneId) = 0;
    // Waits for the bridge.
    virtual void DeleteAreaZone(int32_t index) = 0;
    // Waits for the bridge.
    virtual void CreatePaletteScene(const std::string& name, const std::vector<PaletteColor>& palette,
                                    const std::string& imageId) = 0;
    // Waits for the bridge.
    virtual void CreateScene(const std::string& name, const SceneLightStates& states, const std::string& imageId) = 0;
    virtual void DeleteScene(const std::string& sceneId) = 0;
    virtual std::string FindAreaZone(int32_t index) = 0;
    virtual void UpdateScene(const std::string& sceneId, const SceneLightStates& states, const std::string& name) = 0;
    virtual void SetLightBrightness(const std::string& lightId, float brightness) = 0;
    virtual void SetAreaBrightness(double brightness) = 0;
    virtual void SetAreaOn(bool on) = 0;
    virtual void SetLightColor(const std::string& lightId, double x, double y) = 0;
    virtual void SetLightGradient(const std::string& lightId, const Gradient& gradient) = 0;
    virtual void SetLightColorAndBrightness(const std::string& lightId, double x, double y, double brightness) = 0;
    virtual void SetLightOn(const std::string& lightId, bool on) = 0;
    virtual void RecallScene(const std::string& sceneId) = 0;
    virtual void SetAreaScene(const std::string& sceneId) = 0;
    virtual void SetAreaBrightnessAndColor(double brightness, double x, double y) = 0;
    virtual void RecallDynamicScene(const std::string& sceneId) = 0;
    virtual qirstream::LightListPtr GetLinkedZoneLights() = 0;
    virtual qirstream::SceneListPtr GetLinkedZoneScenes() = 0;
    virtual qirstream::LightListPtr GetSelectedAreaLights() = 0;
    // The active bridge's group of the selected area, found by the area's id (the bridge may list its
    // groups in another order than the area list); empty when no area is selected.
    virtual qirstream::GroupPtr GetSelectedAreaGroup() = 0;
    virtual bool HasDynamicLights(const std::string& groupId) = 0;
    virtual void AddAreaListener(const std::function<void()>& listener) = 0;
    virtual void AddStreamListener(const StreamListener& listener) = 0;
};

}  // namespace Qir
