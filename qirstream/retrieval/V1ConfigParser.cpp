#include "qirstream/retrieval/V1ConfigParser.h"

#include "qirstream/model/ApiVersion.h"
#include "qirstream/retrieval/V1AnswerLimit.h"

#include <array>
#include <regex>

namespace qirstream {

using support::JSONNode;

namespace {

struct GradientSegment {
    const char* id;
    double x;
    double y;
    double z;
};

// The fixed channels of a gradient light strip.
constexpr std::array<GradientSegment, 7> GradientSegments = {{
    {"100", -0.4, 0.8, -0.4},
    {"101", -0.4, 0.8, 0.0},
    {"102", -0.4, 0.8, 0.4},
    {"103", 0.0, 0.8, 0.4},
    {"104", 0.4, 0.8, 0.4},
    {"105", 0.4, 0.8, 0.0},
    {"106", 0.4, 0.8, -0.4},
}};

bool IsGradientStrip(const std::string& model)
{
    return model == "MRV001" || model == "MRV002" || model == "MRV003";
}

double Clamp(double value)
{
    return value < -1.0 ? -1.0 : (value > 1.0 ? 1.0 : value);
}

GroupClass ParseGroupClass(const JSONNode& member)
{
    if (!member.contains("class")) {
        return GROUPCLASS_OTHER;
    }
    const JSONNode& groupClass = member.get("class");
    if (groupClass == "TV") {
        return GROUPCLASS_TV;
    }
    if (groupClass == "Free") {
        return GROUPCLASS_FREE;
    }
    return GROUPCLASS_OTHER;
}

} // namespace

V1ConfigParser::V1ConfigParser(bool activationOverride)
    : ActivationOverride(activationOverride)
{
}

bool V1ConfigParser::ProcessConfigResponse(const std::string& body, int configurationType, Bridge& bridge)
{
    if (!ParseResponse(body, bridge) || !CheckErrors(configurationType, bridge) ||
        !BoundAnswer(configurationType, bridge) || !ParseConfig(configurationType, bridge)) {
        return false;
    }
    if (configurationType == 1) {
        ParseGroups(bridge);
        bridge.SetListsRead(true);
        ParseCapabilities(bridge);
    }
    return true;
}

bool V1ConfigParser::ParseResponse(const std::string& body, Bridge& bridge)
{
    JSONNode document = JSONNode::parse(body);
    if (document.is_null()) {
        bridge.SetIsValidIp(false);
        return false;
    }
    Document = std::move(document);
    return true;
}

bool V1ConfigParser::BoundAnswer(int configurationType, Bridge& bridge)
{
    const bool kept = V1AnswerLimit::Apply(Document, configurationType, Limits);
    Limits.ReportLeftOut();
    if (!kept) {
        bridge.SetIsValidIp(false);
    }
    return kept;
}

bool V1ConfigParser::CheckErrors(int configurationType, Bridge& bridge) const
{
    if (Document.is_array()) {
        for (const JSONNode& element : Document) {
            if (!element.contains("error")) {
                continue;
            }
            const JSONNode& error = element.get("error");
            if (error.contains("type") && error.get("type").as_int() == 1) {
                bridge.SetIsAuthorized(false);
                bridge.SetIsValidIp(true);
            } else {
                bridge.SetIsValidIp(false);
            }
            return false;
        }
    }
    if (configurationType == 1) {
        bridge.SetIsAuthorized(true);
    }
    bridge.SetIsValidIp(true);
    return true;
}

bool V1ConfigParser::ParseConfig(int configurationType, Bridge& bridge) const
{
    if (configurationType == 1 && !Document.contains("config")) {
        bridge.SetIsValidIp(false);
        return false;
    }
    const JSONNode& config = configurationType == 1 ? Document.get("config") : Document;
    bridge.SetName(config.get("name").as_string());
    bridge.SetModelId(config.get("modelid").as_string());
    bridge.SetApiversion(config.get("apiversion").as_string());
    bridge.SetSwversion(config.get("swversion").as_string());
    if (bridge.GetModelId().empty()) {
        const ApiVersion version(bridge.GetApiversion());
        if (version.IsValid() && version < ApiVersion(1, 8, 0)) {
            bridge.SetModelId("KWZ001");
        }
    }
    bridge.SetId(config.get("bridgeid").as_string());
    bridge.SetIsFactoryNew(config.get("factorynew").as_bool());

    if (configurationType == 1 && (!Document.contains("groups") || !Document.contains("lights"))) {
        bridge.SetIsValidIp(false);
        return false;
    }
    bridge.SetIsValidIp(true);
    return true;
}

void V1ConfigParser::ParseCapabilities(Bridge& bridge) const
{
    const JSONNode& capabilities = Document.get("capabilities");
    if (!capabilities.contains("streaming")) {
        return;
    }
    const JSONNode& streaming = capabilities.get("streaming");
    bridge.SetMaxNoStreamingSessions(static_cast<int>(streaming.get("total").as_int()));
    if (bridge.IsStreaming()) {
        return;
    }
    const GroupPtr selected = bridge.FindSelectedGroup();
    const bool overrideHolds = ActivationOverride && selected && selected->IsActive();
    const long long available = streaming.contains("available") ? streaming.get("available").as_int() : -1;
    bridge.SetIsBusy(available == 0 && !overrideHolds);
}

void V1ConfigParser::ParseGroups(Bridge& bridge) const
{
    auto groups = std::make_shared<GroupList>();
    const JSONNode& members = Document.get("groups");
    if (members.is_object()) {
        for (const JSONNode& member : members) {
            if (member.get("type") == "Entertainment") {
                groups->push_back(ParseGroup(member, bridge));
            }
        }
    }
    bridge.SetGroups(groups);
}

GroupPtr V1ConfigParser::ParseGroup(const JSONNode& member, const Bridge& bridge) const
{
    auto group = std::make_shared<Group>();
    group->SetId(member.name());
    group->SetName(member.get("name").as_string());
    group->SetClassType(ParseGroupClass(member));
    ParseGroupLocations(member, *group);
    if (member.contains("stream")) {
        ParseGroupOwner(member.get("stream"), *group);
        ParseGroupProxyNode(member.get("stream"), *group, bridge);
    }
    const JSONNode& state = member.get("state");
    if (state.contains("any_on")) {
        group->SetOnState(state.get("any_on").as_bool());
    }
    ParseGroupScenes(*group);
    return group;
}

LightInfo V1ConfigParser::GetLightInfo(const std::string& lightId) const
{
    std::string name;
    std::string model;
    bool reachable = true;
    bool on = true;
    double brightness = 0.0;
    double x = 0.0;
    double y = 0.0;
    const JSONNode* light = Document.get("lights").find(lightId);
    if (light && Document.get("lights").is_object()) {
        name = light->get("name").as_string();
        model = light->get("modelid").as_string();
        if (light->contains("state")) {
            const JSONNode& state = light->get("state");
            reachable = state.contains("reachable") ? state.get("reachable").as_bool() : true;
            on = state.contains("on") ? state.get("on").as_bool() : true;
            if (on) {
                brightness = state.contains("bri") ? state.get("bri").as_float() : 1.0;
                if (state.contains("xy")) {
                    // A shorter "xy" reads its missing numbers as 0.
                    x = state.get("xy").at(0).as_float();
                    y = state.get("xy").at(1).as_float();
                }
            }
        }
    }
    LightInfo info;
    info.SetId(lightId);
    info.SetName(name);
    info.SetModel(model);
    info.SetReachable(reachable);
    info.SetBrightness(brightness);
    info.SetColor(Color::FromXY(x, y, brightness, 254.0));
    return info;
}

void V1ConfigParser::ParseGroupLocations(const JSONNode& member, Group& group) const
{
    auto physicalLights = std::make_shared<LightList>();
    double sum = 0.0;
    int count = 0;
    const JSONNode& locations = member.get("locations");
    if (locations.is_object()) {
        for (const JSONNode& location : locations) {
            LightInfo light = GetLightInfo(location.name());
            if (IsGradientStrip(light.GetModel())) {
                physicalLights->push_back(LightPtr(light.Clone()));
                for (const GradientSegment& segment : GradientSegments) {
                    light.SetId(segment.id);
                    light.SetPosition(Location(segment.x, segment.y, segment.z));
                    group.AddLight(light);
                }
            } else {
                // A shorter position reads its missing numbers as 0.
                light.SetPosition(Location(Clamp(location.at(0).as_float()), Clamp(location.at(1).as_float()),
                                           Clamp(location.at(2).as_float())));
                group.AddLight(light);
                physicalLights->push_back(LightPtr(light.Clone()));
            }
            if (light.IsReachable()) {
                sum += light.GetBrightness();
                ++count;
            }
        }
    }
    const double mean = count > 0 ? sum / count : 0.0;
    group.SetBrightnessState(mean / 254.0);
    group.SetPhysicalLights(physicalLights);
}

void V1ConfigParser::ParseGroupOwner(const JSONNode& stream, Group& group) const
{
    if (!stream.contains("active") || !stream.contains("owner")) {
        return;
    }
    const bool active = stream.get("active").as_bool();
    group.SetActive(active);
    if (active) {
        group.SetOwner(stream.get("owner").as_string());
        group.SetOwnerName(GetOwnerName(group.GetOwner()));
    }
}

std::string V1ConfigParser::GetOwnerName(const std::string& owner) const
{
    const JSONNode& whitelist = Document.get("config").get("whitelist");
    const JSONNode* entry = whitelist.is_object() ? whitelist.find(owner) : nullptr;
    return entry ? entry->get("name").as_string() : std::string();
}

void V1ConfigParser::ParseGroupProxyNode(const JSONNode& stream, Group& group, const Bridge& bridge) const
{
    if (!stream.contains("proxymode") || !stream.contains("proxynode")) {
        return;
    }
    GroupProxyNode node;
    node.uri = stream.get("proxynode").as_string();
    node.mode = stream.get("proxymode").as_string();
    static const std::regex LightPattern("/lights/(\\d+)");
    std::smatch match;
    if (std::regex_search(node.uri, match, LightPattern)) {
        const LightInfo light = GetLightInfo(match[1].str());
        node.name = light.GetName();
        node.model = light.GetModel();
        node.isReachable = light.IsReachable();
    } else {
        node.name = bridge.GetName();
        node.model = bridge.GetModelId();
        node.isReachable = true;
    }
    group.SetProxyNode(node);
}

void V1ConfigParser::ParseGroupScenes(Group& group) const
{
    if (!Document.contains("scenes")) {
        return;
    }
    auto scenes = std::make_shared<SceneList>();
    const JSONNode& members = Document.get("scenes");
    if (members.is_object()) {
        for (const JSONNode& member : members) {
            const JSONNode& recycle = member.get("recycle");
            if (!member.contains("recycle") || recycle.as_bool()) {
                continue;
            }
            auto scene = std::make_shared<Scene>("", member.name(), member.get("name").as_string(),
                                                 member.get("appdata").get("data").as_string(), "");
            if (scene->GetGroupIdFromAppData() == group.GetId()) {
                scenes->push_back(scene);
            }
        }
    }
    group.SetScenes(scenes);
}

} // namespace qirstream
