#pragma once

#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeSettings.h"
#include "qirstream/model/Color.h"
#include "qirstream/model/Group.h"
#include "qirstream/model/Light.h"

#include <memory>
#include <string>
#include <vector>

namespace qirstream::test {

inline constexpr const char* TestClientKey = "00112233445566778899AABBCCDDEEFF";
inline constexpr const char* TestUser = "application-key-v1";
inline constexpr const char* TestAppId = "8a4c2b1e-0f3d-4e5a-9b6c-7d8e9f0a1b2c";
inline constexpr const char* V2GroupId = "1a8d99cc-967b-44f2-9202-43f976c0fa6b";  // 36 characters

inline std::shared_ptr<Light> MakeLight(const std::string& id, const Color& color)
{
    auto light = std::make_shared<Light>();
    light->SetId(id);
    light->SetColor(color);
    return light;
}

inline std::shared_ptr<Group> MakeGroup(const std::string& id, const std::vector<std::string>& channelIds)
{
    auto group = std::make_shared<Group>();
    group->SetId(id);
    for (const auto& channel : channelIds) {
        group->GetLights()->push_back(MakeLight(channel, Color(0.0, 0.0, 0.0)));
    }
    return group;
}

// A bridge in status ready: identified, authorised, valid model, version and client key,
// with one selected group holding the given channels.
inline std::shared_ptr<Bridge> MakeReadyBridge(bool vornV2, const std::vector<std::string>& channelIds = {"0", "1"},
                                               const std::string& groupId = "")
{
    auto bridge = std::make_shared<Bridge>("021234fffe4a5b6c", "127.0.0.1", true, std::make_shared<BridgeSettings>());
    bridge->SetModelId("KWZ002");
    bridge->SetApiversion("1.50.0");
    bridge->SetSwversion(vornV2 ? "1960000000" : "1940000000");
    bridge->SetUser(TestUser);
    if (vornV2) {
        bridge->SetAppId(TestAppId);
    }
    bridge->SetIsAuthorized(true);
    bridge->SetClientKey(TestClientKey);
    const std::string id = groupId.empty() ? (vornV2 ? V2GroupId : "7") : groupId;
    bridge->GetGroups()->push_back(MakeGroup(id, channelIds));
    bridge->SelectGroup(id);
    return bridge;
}

}  // namespace qirstream::test
