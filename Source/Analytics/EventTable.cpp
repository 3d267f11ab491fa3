#include "Source/Analytics/EventTable.h"

#include "Source/Platform/Log.h"

#include <sstream>
#include <variant>
#include <vector>

namespace Analytics {

namespace {

// Property kinds: s text, i int32, u uint32, I int64, U uint64, r real (sent truncated), f flag,
// h uint64 sent as decimal text, x an argument that is no property.
struct Row {
    const char* type;
    const char* properties;  // "name:kind,..."
    const char* refresh;     // user properties refreshed first; empty for none
};

constexpr const char* kFeedbackSession =
    "rating:x,feedback_message:s,sync_session_length:I,average_capture_fps:r,app_name:s,app_environment:s,"
    "slowdown_ratio:r";

const Row kRows[EventTable::kEventCount] = {
    {"application_started", "", "application_started"},
    {"application_foreground", "", ""},
    {"application_background", "", ""},
    {"application_tray", "", ""},
    {"application_tab_switch", "tab_name:s", ""},
    {"application_exited", "", ""},
    {"application_suspended", "", ""},
    {"application_resumed", "", ""},
    {"connecting_start", "", ""},
    // The local address is an argument but is never sent: analytics sends no addresses.
    {"connecting_failed", "connection_failed_reason:s,local_ip:x,http_error:s,http_status:i", ""},
    {"connecting_success", "latency:I", "bridge"},
    {"connecting_disconnected", "http_error:s,http_status:i,curl_code:i", ""},
    {"connecting_reconnected", "", ""},
    {"connecting_authorized", "", "bridge_user"},
    {"connecting_retrieving_small", "", ""},
    {"connecting_retrieving_full", "", ""},
    {"connecting_failed_retrieving", "", "bridge"},
    {"syncing_start_request", "mode:s", ""},
    {"syncing_stop",
     "sync_stop_reason:s,sync_session_length:I,average_capture_fps:r,app_name:s,app_environment:s,slowdown_ratio:r,"
     "mode:s,drm:f",
     ""},
    {"syncing_start_success", "mode:s,proxy_unreachable:f,num_unreachable_lights:u,syncing_start_reason:s,latency:I",
     ""},
    {"syncing_start_failed", "mode:s,syncing_start_reason:s,sync_fail_reason:i", ""},
    {"syncing_override_cancel", "same_group:f,app_name:s", ""},
    {"syncing_override_proceed", "same_group:f,app_name:s", ""},
    {"group_select", "", ""},
    {"screen_select", "", "selected_screen"},
    {"screen_segment", "", ""},
    {"screen_crop", "X1:i,Y1:i,X2:i,Y2:i,app_name:s,app_environment:s", ""},
    {"screen_list_changed", "", "screen_list"},
    {"screen_autodetect", "", "screen_detect_enabled"},
    {"exception_handled", "type:s", ""},
    {"exception_unhandled", "trace:s,trace_2:s,trace_3:s,trace_hash:h", ""},
    {"memory_usage", "memory_used:U", ""},
    {"nav_onboard_acceptterms", "", ""},
    {"nav_onboard_connect", "", ""},
    {"nav_onboard_pushlink", "", ""},
    {"nav_onboard_selectarea", "", ""},
    {"nav_daily_scenes", "", ""},
    {"nav_daily_games", "", ""},
    {"nav_daily_music", "", ""},
    {"nav_daily_video", "", ""},
    {"nav_settings_bridge", "", ""},
    {"nav_settings_area", "", ""},
    {"nav_settings_general", "", ""},
    {"nav_settings_display", "", ""},
    {"nav_settings_keyboard", "", ""},
    {"nav_settings_checkforupdate", "", ""},
    {"nav_settings_gameprefs", "", ""},
    {"nav_settings_messaging", "", ""},
    {"nav_settings_feedback", "", ""},
    {"nav_settings_about", "", ""},
    {"nav_settings_audio", "", ""},
    {"config_sync_brightness", "", "sync_brightness"},
    {"config_games_preset", "", "games_preset"},
    {"config_music_preset", "", "music_preset"},
    {"config_video_preset", "", "video_preset"},
    {"config_games_audio", "", "games_audio_enabled"},
    {"config_video_audio", "", "video_audio_enabled"},
    {"config_music_palette", "", "music_palette"},
    {"control_on", "on:s", ""},
    {"control_preset", "preset_name:s", ""},
    {"control_bri", "brightness:s", ""},
    {"display_wireless_delay", "", "sync_delay"},
    {"general_performance", "", "performance_mode"},
    {"general_system_startup", "", "system_startup_enabled"},
    {"general_notifications", "", "notifications_enabled"},
    {"general_reset_defaults", "", "general_reset_defaults"},
    {"general_auto_start_sync", "", "auto_start_sync"},
    {"general_bl_games", "", "background_lighting"},
    {"general_bl_video", "", "background_lighting"},
    {"general_auto_start_sync_mode", "", "auto_start_sync"},
    {"general_language", "", "app_language"},
    {"general_turn_on_lights_at_startup", "", "startup_lights"},
    {"general_turn_off_lights_at_shutdown", "", "system_turn_off_light_at_shutdown"},
    {"general_startup_scene", "", "startup_lights"},
    {"general_beta_user", "", "beta_user"},
    {"general_close_button_behavior", "", "close_button_terminate"},
    {"general_public_control", "", "public_control_enabled"},
    {"shortcut_configured", "action:s,keys:s", ""},
    {"shortcut_used", "action:s,keys:s", ""},
    {"razer_enabled", "", "razer_enabled"},
    {"corsair_enabled", "", "corsair_enabled"},
    {"messages_products_and_services_enabled", "", "messages_products_and_services_enabled"},
    {"messages_tips_and_recommendations_enabled", "", "messages_tips_and_recommendations_enabled"},
    {"feedback_generic", "rating:x,feedback_message:s", ""},
    {"feedback_games", kFeedbackSession, ""},
    {"feedback_music", kFeedbackSession, ""},
    {"feedback_video", kFeedbackSession, ""},
    {"gameprefs_auto_add", "", "gameprefs_auto_add_enabled"},
    {"gameprefs_list_changed", "add_method:s", "gameprefs_num_list"},
    {"gameprefs_autostart_changed", "", "gameprefs_num_autostart"},
    {"gameprefs_ai_detect_game_events", "", "ai"},
    {"gameprefs_ai_device_select", "", "ai"},
    {"gameprefs_ai_intensity_select", "", "ai"},
    {"audioprefs_light_channels_changed", "", "audioprefs_light_channel_count"},
    {"audio_device_select", "", "audio_capture"},
    {"audio_device_autodetect", "", "audio_device_detect_enabled"},
    {"network_connected", "", ""},
    {"network_disconnected", "", ""},
};

// The user property that a feedback event sets from its rating.
const char* RatingProperty(size_t id) {
    switch (id) {
    case 83:
        return "rating_generic";
    case 84:
        return "rating_games";
    case 85:
        return "rating_music";
    case 86:
        return "rating_video";
    default:
        return nullptr;
    }
}

void SetProperty(AnalyticsEvent& event, const std::string& name, char kind, const EventArgument& argument) {
    switch (kind) {
    case 's':
        event.SetEventProperty(name.c_str(), argument.Text());
        break;
    case 'i':
        event.SetEventProperty(name.c_str(), static_cast<int64_t>(static_cast<int32_t>(argument.Integer())));
        break;
    case 'u':
        event.SetEventProperty(name.c_str(), static_cast<int64_t>(static_cast<uint32_t>(argument.Unsigned())));
        break;
    case 'I':
    case 'U':
    case 'r':
        event.SetEventProperty(name.c_str(), argument.Truncated());
        break;
    case 'f':
        event.SetEventProperty(name.c_str(), argument.Flag());
        break;
    case 'h':
        event.SetEventProperty(name.c_str(), std::to_string(argument.Unsigned()));
        break;
    default:
        break;
    }
}

// A text property takes a text, every other property a number; an argument of the other kind is a
// caller's slip (a value passed in another's place), sent as the property's empty value.
void CheckKind(const char* type, const std::string& name, char kind, const EventArgument& argument) {
    const bool text = std::holds_alternative<std::string>(argument.value);
    if (kind != 'x' && (kind == 's') != text) {
        Util::Log("[EventTable] \"%s\": the argument for %s does not fit (%s)\n", type, name.c_str(),
                  text ? "a text for a number" : "a number for a text");
    }
}

}  // namespace

const char* EventTable::EventType(size_t id) {
    return id < kEventCount ? kRows[id].type : nullptr;
}

std::unique_ptr<AnalyticsEvent> EventTable::Build(size_t id, IUserPropertySink& client,
                                                  const EventArguments& arguments) {
    if (id >= kEventCount)
        return nullptr;
    const Row& row = kRows[id];
    if (const char* rating = RatingProperty(id)) {
        client.SetUserPropertyInteger(rating, arguments.empty() ? 0 : static_cast<int32_t>(arguments[0].Integer()));
    } else if (id == 23) {
        client.UpdateGroupProperties(arguments.empty() ? -1 : static_cast<int32_t>(arguments[0].Integer()));
    } else if (id == 25) {
        client.SetUserPropertyInteger("segment_option_index",
                                      arguments.size() > 0 ? static_cast<int32_t>(arguments[0].Integer()) : 0);
        client.SetUserPropertyInteger("num_segments",
                                      arguments.size() > 1 ? static_cast<uint32_t>(arguments[1].Unsigned()) : 0);
    } else if (row.refresh[0] != '\0') {
        client.RefreshUserProperties(row.refresh);
    }

    auto event = std::make_unique<AnalyticsEvent>();
    event->SetString("event_type", row.type);
    std::stringstream properties(row.properties);
    std::string property;
    size_t next = 0;
    while (std::getline(properties, property, ',')) {
        const size_t colon = property.find(':');
        const char kind = property[colon + 1];
        if (next >= arguments.size())
            break;
        const EventArgument& argument = arguments[next++];
        const std::string name = property.substr(0, colon);
        CheckKind(row.type, name, kind, argument);
        if (kind != 'x')
            SetProperty(*event, name, kind, argument);
    }
    return event;
}

}  // namespace Analytics
