#include "Source/UI/AppAnalyticsProperties.h"

#include "Source/Analytics/AnonymousId.h"
#include "Source/AudioCapture/IAudioCapturer.h"
#include "Source/Config/Configuration.h"
#include "Source/Config/SecureConfiguration.h"
#include "Source/Graphics/IGraphicsDriver.h"
#include "Source/Light/IQirAPI.h"
#include "Source/Platform/Autostart.h"
#include "Source/Platform/CrashReporting.h"
#include "Source/Platform/Displays.h"
#include "Source/Platform/ICoreAccess.h"
#include "Source/Platform/Log.h"
#include "Source/Platform/MachineInfo.h"
#include "Source/Platform/TextConversions.h"
#include "Source/Platform/Versions.h"
#include "Source/ScreenCapture/IMultiScreenCapturer.h"
#include "Source/UI/SharedTexts.h"
#include "qirstream/facade/QirStream.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/Group.h"
#include "qirstream/model/Light.h"

namespace Corvane {

namespace {

using Analytics::AnalyticsClient;
using Value = Analytics::AnalyticsEvent::Value;

void SetFlag(AnalyticsClient& client, const char* name, bool flag) {
    Value value(flag);
    client.SetUserProperty(name, value);
}

// Four settings go out as the texts "true" and "false".
void SetFlagText(AnalyticsClient& client, const char* name, bool flag) {
    client.SetUserPropertyText(name, flag ? "true" : "false");
}

void SetNumber(AnalyticsClient& client, const char* name, double number) {
    Value value(number);
    client.SetUserProperty(name, value);
}

void SetTexts(AnalyticsClient& client, const char* name, const std::vector<std::string>& texts) {
    Analytics::AnalyticsEvent::Allocator allocator;
    Value array(rapidjson::kArrayType);
    for (const std::string& text : texts) {
        array.PushBack(Value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), allocator), allocator);
    }
    client.SetUserProperty(name, array);
}

void SetNumbers(AnalyticsClient& client, const char* name, const std::vector<double>& numbers) {
    Analytics::AnalyticsEvent::Allocator allocator;
    Value array(rapidjson::kArrayType);
    for (double number : numbers) {
        array.PushBack(Value(number), allocator);
    }
    client.SetUserProperty(name, array);
}

template <typename PresetList>
std::string PresetName(const PresetList& presets, unsigned int index) {
    return index < presets.Size() ? presets[index].GetName() : std::string();
}

const char* SampleFormatName(Audio::AudioSampleFormat format) {
    switch (format) {
    case Audio::AudioSampleFormat::Float32:
        return "float32";
    case Audio::AudioSampleFormat::Float64:
        return "float64";
    case Audio::AudioSampleFormat::Int8:
        return "int8";
    case Audio::AudioSampleFormat::Int16:
        return "int16";
    case Audio::AudioSampleFormat::Int32:
        return "int32";
    default:
        return "unknown";
    }
}

std::string StartupSceneName(int scene) {
    return scene < 0 ? "previousState" : GetBuiltInSceneKey(static_cast<unsigned>(scene));
}

std::shared_ptr<qirstream::Bridge> ActiveBridge(const std::shared_ptr<Core::ICoreAccess>& access) {
    const auto api = access ? access->GetQirAPI() : nullptr;
    const auto stream = api ? api->GetStream() : nullptr;
    return stream ? stream->GetActiveBridge() : nullptr;
}

}  // namespace

AppAnalyticsProperties::AppAnalyticsProperties(std::weak_ptr<Core::ICoreAccess> coreAccess,
                                               std::shared_ptr<Config::Configuration> configuration,
                                               std::shared_ptr<Config::SecureConfiguration> secureConfiguration)
    : mCoreAccess(std::move(coreAccess)),
      mConfiguration(std::move(configuration)),
      mSecureConfiguration(std::move(secureConfiguration)),
      mSettings(mConfiguration) {}

Analytics::AnalyticsHost AppAnalyticsProperties::MakeHost() {
    const std::weak_ptr<AppAnalyticsProperties> weak = weak_from_this();
    Analytics::AnalyticsHost host;
    host.activeBridgeId = [weak] {
        const auto self = weak.lock();
        return self ? self->ActiveBridgeId() : std::string();
    };
    host.loadDeviceId = [weak] {
        const auto self = weak.lock();
        return self ? self->LoadDeviceId() : std::string();
    };
    host.storeDeviceId = [weak](const std::string& id) {
        if (const auto self = weak.lock())
            self->StoreDeviceId(id);
    };
    host.previousRunSameVersion = [weak] {
        const auto self = weak.lock();
        // 0: the configuration file was written by this version or holds none.
        return !self || !self->mConfiguration || self->mConfiguration->GetVersionComparison() == 0;
    };
    host.pendingCrashReport = [] { return Util::GetPendingCrashReport(); };
    host.refreshUserProperties = [weak](const std::string& what, AnalyticsClient& client) {
        if (const auto self = weak.lock())
            self->Refresh(what, client);
    };
    host.updateGroupProperties = [weak](int32_t index, AnalyticsClient& client) {
        if (const auto self = weak.lock())
            self->UpdateGroupProperties(index, client);
    };
    return host;
}

const std::map<std::string, AppAnalyticsProperties::Refresher>& AppAnalyticsProperties::Refreshers() {
    using Self = AppAnalyticsProperties;
    static const std::map<std::string, Refresher> refreshers = {
        {"device", [](const Self& s, AnalyticsClient& c) { s.UpdateDeviceProperties(c); }},
        {"screen_list", [](const Self& s, AnalyticsClient& c) { s.UpdateScreenProperties(c); }},
        {"selected_screen", [](const Self& s, AnalyticsClient& c) { s.UpdateSelectedScreenProperties(c); }},
        {"audio_capture", [](const Self& s, AnalyticsClient& c) { s.UpdateAudioCaptureProperties(c); }},
        {"bridge", [](const Self& s, AnalyticsClient& c) { s.UpdateBridgeProperties(c); }},
        {"bridge_user", [](const Self& s, AnalyticsClient& c) { s.UpdateBridgeUserProperty(c); }},
        {"sync_brightness", [](const Self& s, AnalyticsClient& c) { s.UpdateSyncBrightness(c); }},
        {"system_startup_enabled", [](const Self& s, AnalyticsClient& c) { s.UpdateSystemStartup(c); }},
        {"ai", [](const Self& s, AnalyticsClient& c) { s.UpdateAIProperties(c); }},
        {"group_is_linked_to_zone",
         [](const Self& s, AnalyticsClient& c) {
             const auto access = s.mCoreAccess.lock();
             const auto api = access ? access->GetQirAPI() : nullptr;
             if (!api || api->GetSelectedAreaIndex() < 0)
                 return;
             SetFlag(c, "group_is_linked_to_zone", !api->GetSelectedArea().LinkedZoneId.empty());
         }},
        {"scenes_count",
         [](const Self& s, AnalyticsClient& c) {
             const auto access = s.mCoreAccess.lock();
             const auto api = access ? access->GetQirAPI() : nullptr;
             if (!api)
                 return;
             // The scenes of the zone linked to the selected area; none without such a zone.
             const auto scenes = api->GetSelectedAreaIndex() >= 0 ? api->GetLinkedZoneScenes() : nullptr;
             c.SetUserPropertyInteger("scenes_count", scenes ? static_cast<int64_t>(scenes->size()) : 0);
         }},
        {"games_preset",
         [](const Self& s, AnalyticsClient& c) {
             const auto& games = s.mConfiguration->GetCoreConfig().GetAppMode().GetGames();
             c.SetUserPropertyText("games_preset", PresetName(games.GetPresets(), games.GetDefault()));
         }},
        {"music_preset",
         [](const Self& s, AnalyticsClient& c) {
             const auto& music = s.mConfiguration->GetCoreConfig().GetAppMode().GetMusic();
             c.SetUserPropertyText("music_preset", PresetName(music.GetPresets(), music.GetDefault()));
         }},
        {"video_preset",
         [](const Self& s, AnalyticsClient& c) {
             const auto& video = s.mConfiguration->GetCoreConfig().GetAppMode().GetVideo();
             c.SetUserPropertyText("video_preset", PresetName(video.GetPresets(), video.GetDefault()));
         }},
        {"games_audio_enabled",
         [](const Self& s, AnalyticsClient& c) {
             SetFlagText(c, "games_audio_enabled",
                         s.mConfiguration->GetCoreConfig().GetAppMode().GetGames().GetWithAudio());
         }},
        {"video_audio_enabled",
         [](const Self& s, AnalyticsClient& c) {
             SetFlagText(c, "video_audio_enabled",
                         s.mConfiguration->GetCoreConfig().GetAppMode().GetVideo().GetWithAudio());
         }},
        {"music_palette",
         [](const Self& s, AnalyticsClient& c) {
             const auto palette = s.mConfiguration->GetCoreConfig().GetAppMode().GetMusic().GetDefaultPalette();
             c.SetUserPropertyText("music_palette", GetMusicPaletteName(static_cast<int32_t>(palette)));
         }},
        {"background_lighting",
         [](const Self& s, AnalyticsClient& c) {
             const auto& modes = s.mConfiguration->GetCoreConfig().GetAppMode();
             SetFlag(c, "games_background_lighting", modes.GetGames().GetBackgroundLighting());
             SetFlag(c, "video_background_lighting", modes.GetVideo().GetBackgroundLighting());
         }},
        {"app_language",
         [](const Self& s, AnalyticsClient& c) {
             c.SetUserPropertyText("app_language", GetLanguageName(s.mConfiguration->GetAppConfig().GetLanguage()));
         }},
        {"startup_lights",
         [](const Self& s, AnalyticsClient& c) {
             auto& app = s.mConfiguration->GetAppConfig();
             SetFlag(c, "system_turn_on_light_at_startup", app.GetTurnOnLightsAtStartup());
             c.SetUserPropertyText("system_startup_scene", StartupSceneName(app.GetStartupScene()));
         }},
        {"gameprefs_num_autostart",
         [](const Self& s, AnalyticsClient& c) {
             auto& games = s.mConfiguration->GetAppConfig().GetTrackingGames();
             int64_t enabled = 0;
             for (size_t i = 0; i < games.Size(); ++i)
                 enabled += games[i].GetEnabled() ? 1 : 0;
             c.SetUserPropertyInteger("gameprefs_num_autostart", enabled);
         }},
        {"gameprefs_num_list",
         [](const Self& s, AnalyticsClient& c) {
             c.SetUserPropertyInteger("gameprefs_num_list",
                                      static_cast<int64_t>(s.mConfiguration->GetAppConfig().GetTrackingGames().Size()));
         }},
        {"audioprefs_light_channel_count",
         [](const Self& s, AnalyticsClient& c) {
             c.SetUserPropertyInteger("audioprefs_light_channel_count",
                                      s.mConfiguration->GetCoreConfig().GetAppMode().GetMusic().GetMaxChannelCount());
         }},
    };
    return refreshers;
}

void AppAnalyticsProperties::RefreshSequence(std::initializer_list<const char*> names, AnalyticsClient& client) const {
    for (const char* name : names)
        Refresh(name, client);
}

void AppAnalyticsProperties::Refresh(const std::string& what, AnalyticsClient& client) const {
    if (!mConfiguration)
        return;
    if (what == "application_started") {
        RefreshSequence({"device",
                         "screen_detect_enabled",
                         "sync_brightness",
                         "games_preset",
                         "music_preset",
                         "video_preset",
                         "games_audio_enabled",
                         "video_audio_enabled",
                         "music_palette",
                         "performance_mode",
                         "system_startup_enabled",
                         "notifications_enabled",
                         "razer_enabled",
                         "corsair_enabled",
                         "auto_start_sync",
                         "sync_delay",
                         "background_lighting",
                         "app_language",
                         "messages_products_and_services_enabled",
                         "messages_tips_and_recommendations_enabled",
                         "gameprefs_auto_add_enabled",
                         "gameprefs_num_autostart",
                         "gameprefs_num_list",
                         "audioprefs_light_channel_count",
                         "audio_capture",
                         "audio_device_detect_enabled",
                         "system_turn_off_light_at_shutdown",
                         "startup_lights",
                         "beta_user",
                         "close_button_terminate",
                         "public_control_enabled",
                         "ai"},
                        client);
        return;
    }
    if (what == "general_reset_defaults") {
        RefreshSequence({"selected_screen",
                         "screen_detect_enabled",
                         "performance_mode",
                         "system_startup_enabled",
                         "notifications_enabled",
                         "razer_enabled",
                         "corsair_enabled",
                         "auto_start_sync",
                         "sync_delay",
                         "background_lighting",
                         "app_language",
                         "messages_products_and_services_enabled",
                         "messages_tips_and_recommendations_enabled",
                         "gameprefs_auto_add_enabled",
                         "gameprefs_num_autostart",
                         "gameprefs_num_list",
                         "audioprefs_light_channel_count",
                         "audio_capture",
                         "audio_device_detect_enabled",
                         "startup_lights",
                         "system_turn_off_light_at_shutdown",
                         "beta_user",
                         "close_button_terminate",
                         "public_control_enabled",
                         "ai"},
                        client);
        return;
    }
    const auto found = Refreshers().find(what);
    if (found != Refreshers().end()) {
        found->second(*this, client);
        return;
    }
    mSettings.Refresh(what, client);
}

void AppAnalyticsProperties::UpdateDeviceProperties(AnalyticsClient& client) const {
    const auto access = mCoreAccess.lock();
    std::vector<Util::Display> displays;
    Util::GetDisplays(displays, access);
    Util::Display primary;
    const bool hasPrimary = Util::GetPrimaryDisplay(displays, primary) >= 0;
    client.SetUserPropertyText("gpu_model", hasPrimary ? Util::GetGpuName(primary) : std::string());
    client.SetUserPropertyText("product", "Corvane");
    client.SetUserPropertyText("build_variant", Util::GetPlatformName());
    client.SetUserPropertyText("cpu_model", Util::GetCpuName());
    client.SetUserPropertyInteger("memory_size", static_cast<int64_t>(Util::GetPhysicalMemory()));
    UpdateScreenProperties(client);
    UpdateAudioCaptureProperties(client);
    SetFlag(client, "config_file_edited", mConfiguration && mConfiguration->IsEdited());
    client.SetUserPropertyText("os_version", Util::GetOSVersionString());
}

void AppAnalyticsProperties::UpdateScreenProperties(AnalyticsClient& client) const {
    std::vector<Util::Display> displays;
    Util::GetDisplays(displays, mCoreAccess.lock());
    client.SetUserPropertyInteger("num_screens", static_cast<int64_t>(displays.size()));
    std::vector<std::string> resolutions;
    for (const auto& display : displays) {
        resolutions.push_back(std::to_string(static_cast<uint32_t>(display.width)) + "x" +
                              std::to_string(static_cast<uint32_t>(display.height)));
    }
    SetTexts(client, "screen_resolutions", resolutions);
    UpdateSelectedScreenProperties(client);
}

void AppAnalyticsProperties::UpdateSelectedScreenProperties(AnalyticsClient& client) const {
    const auto access = mCoreAccess.lock();
    const auto capturer = access ? access->GetScreenCapturer() : nullptr;
    if (!capturer)
        return;
    std::vector<Util::Display> captured;
    capturer->GetDisplays(captured);
    if (captured.empty())
        return;
    std::string resolution;
    std::string names;
    for (const auto& display : captured) {
        if (!resolution.empty()) {
            resolution += ", ";
            names += ", ";
        }
        resolution += "(" + std::to_string(static_cast<uint32_t>(display.width)) + "x" +
                      std::to_string(static_cast<uint32_t>(display.height)) + "/" + std::to_string(display.bounds.x1) +
                      "," + std::to_string(display.bounds.y1) + ")";
        names += Util::ToUtf8(display.name);
    }
    client.SetUserPropertyText("screen_resolution", resolution);
    client.SetUserPropertyText("screen_name", names);
    client.SetUserPropertyInteger("num_selected_screen", static_cast<int64_t>(captured.size()));
}

void AppAnalyticsProperties::UpdateAudioCaptureProperties(AnalyticsClient& client) const {
    const auto access = mCoreAccess.lock();
    const auto capturer = access ? access->GetAudioCapturer() : nullptr;
    if (!capturer)
        return;
    const Audio::AudioDevice& device = capturer->GetAudioDevice();
    const Audio::AudioInfo info = capturer->GetAudioInfo();
    client.SetUserPropertyText("audio_capture_device_name",
                               device.isApplication ? std::string("Application") : Util::ToUtf8(device.name));
    SetFlag(client, "audio_capture_input", !device.isOutput && !device.isApplication);
    client.SetUserPropertyInteger("audio_capture_channel_count", info.channels);
    client.SetUserPropertyText("audio_capture_format", SampleFormatName(info.format));
}

void AppAnalyticsProperties::UpdateBridgeProperties(AnalyticsClient& client) const {
    const auto access = mCoreAccess.lock();
    const auto api = access ? access->GetQirAPI() : nullptr;
    const auto stream = api ? api->GetStream() : nullptr;
    const auto bridge = stream ? stream->GetActiveBridge() : nullptr;
    if (!bridge)
        return;
    client.SetUserPropertyText("active_bridge_id", Analytics::MakeAnonymousId(bridge->GetId()));
    // The bridge's address stays on this computer: analytics sends no addresses.
    client.SetUserPropertyText("bridge_version", bridge->GetApiversion());
    client.SetUserPropertyText("bridge_swversion", bridge->GetSwversion());
    SetFlag(client, "bridge_has_valid_ip", bridge->IsValidIp());
    SetFlag(client, "bridge_is_authorized", bridge->IsAuthorized());
    const auto known = stream->GetKnownBridges();
    client.SetUserPropertyInteger("num_known_bridges", known ? static_cast<int64_t>(known->size()) : 0);
    const auto groups = bridge->GetGroups();
    client.SetUserPropertyInteger("num_groups", groups ? static_cast<int64_t>(groups->size()) : 0);
    std::vector<std::string> ids;
    if (known) {
        for (const auto& knownBridge : *known) {
            if (knownBridge)
                ids.push_back(Analytics::MakeAnonymousId(knownBridge->GetId()));
        }
    }
    SetTexts(client, "bridge_id", ids);
    UpdateGroupProperties(-1, client);
}

void AppAnalyticsProperties::UpdateBridgeUserProperty(AnalyticsClient& client) const {
    if (const auto bridge = ActiveBridge(mCoreAccess.lock())) {
        client.SetUserPropertyText("bridge_user", Analytics::MakeAnonymousId(bridge->GetUser()));
    }
}

void AppAnalyticsProperties::UpdateGroupProperties(int32_t index, AnalyticsClient& client) const {
    const auto bridge = ActiveBridge(mCoreAccess.lock());
    const auto groups = bridge ? bridge->GetGroups() : nullptr;
    if (!groups)
        return;
    std::string wanted;
    if (index == -1) {
        wanted = bridge->GetSelectedGroup();
    } else if (index < 0 || static_cast<size_t>(index) >= groups->size()) {
        Util::Print("[AnalyticsClient::UpdateGroupProperties] Error, wrong index: %d %lu\n", index,
                    static_cast<unsigned long>(groups->size()));
        return;
    } else {
        wanted = (*groups)[static_cast<size_t>(index)]->GetId();
    }
    for (const auto& group : *groups) {
        if (!group || wanted.empty() || group->GetId() != wanted)
            continue;
        client.SetUserPropertyText("group_id", group->GetId());
        client.SetUserPropertyText("group_name", group->GetName());
        client.SetUserPropertyText("group_proxy_model", group->GetProxyNode().model);
        const auto lights = group->GetPhysicalLights();
        client.SetUserPropertyInteger("num_lights_group", lights ? static_cast<int64_t>(lights->size()) : 0);
        std::vector<double> xs, ys;
        std::vector<std::string> models;
        if (lights) {
            for (const auto& light : *lights) {
                xs.push_back(light->GetPosition().GetX());
                ys.push_back(light->GetPosition().GetY());
                models.push_back(light->GetModel());
            }
        }
        SetNumbers(client, "lights_locations_x", xs);
        SetNumbers(client, "lights_locations_y", ys);
        SetTexts(client, "lights_models", models);
        return;
    }
}

void AppAnalyticsProperties::UpdateSyncBrightness(AnalyticsClient& client) const {
    const auto access = mCoreAccess.lock();
    const auto api = access ? access->GetQirAPI() : nullptr;
    if (!api)
        return;
    const double brightness = api->GetSelectedAreaIndex() >= 0 ? api->GetSelectedArea().Brightness.load() : 1.0;
    SetNumber(client, "sync_brightness", brightness);
}

void AppAnalyticsProperties::UpdateSystemStartup(AnalyticsClient& client) const {
    SetFlag(client, "system_startup_enabled", Util::IsRegisteredForStartup(L"Corvane"));
}

void AppAnalyticsProperties::UpdateAIProperties(AnalyticsClient& client) const {
    const auto& ai = mConfiguration->GetAppConfig().GetAI();
    SetFlag(client, "ai_detect_game_events_enabled", ai.GetDetectGameEventsEnabled());
    const auto access = mCoreAccess.lock();
    if (!access)
        return;
    const unsigned int adapter = ai.GetPreferedAdapter();
    std::string adapterName = "Automatic";
    if (adapter != 0) {
        adapterName.clear();
        if (const auto driver = access->GetGraphicsDriver()) {
            std::vector<Graphics::Adapter> adapters;
            driver->GetAdapters(adapters);
            for (const auto& candidate : adapters) {
                if (candidate.id == static_cast<int>(adapter))
                    adapterName = Util::ToUtf8(candidate.name);
            }
        }
    }
    client.SetUserPropertyText("ai_detect_game_events_adapter", adapterName);
    client.SetUserPropertyInteger("ai_effect_intensity", ai.GetEffectIntensity());
}

std::string AppAnalyticsProperties::ActiveBridgeId() const {
    const auto bridge = ActiveBridge(mCoreAccess.lock());
    return bridge ? bridge->GetId() : std::string();
}

std::string AppAnalyticsProperties::LoadDeviceId() const {
    return mSecureConfiguration ? mSecureConfiguration->GetAnalyticsId3() : std::string();
}

void AppAnalyticsProperties::StoreDeviceId(const std::string& id) const {
    if (!mSecureConfiguration)
        return;
    mSecureConfiguration->SetAnalyticsId3(id);
    mSecureConfiguration->Save(true);
}

}  // namespace Corvane
