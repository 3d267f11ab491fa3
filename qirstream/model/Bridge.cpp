#include "qirstream/model/Bridge.h"

#include "qirstream/model/IMessageTranslator.h"

#include "qirstream/model/ApiVersion.h"
#include "qirstream/model/BridgeAddress.h"
#include "qirstream/model/CloneList.h"
#include "qirstream/model/DigitRun.h"
#include "support/json/JSONReader.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace qirstream {

const char* const Bridge::NoSelectedGroup = "___NO_SELECTED_GROUP___";

const char* const Bridge::BridgeSettingsKey = "BridgeSettings";
const char* const Bridge::NameKey = "Name";
const char* const Bridge::ModelIdKey = "ModelId";
const char* const Bridge::ApiversionKey = "Apiversion";
const char* const Bridge::SwversionKey = "Swversion";
const char* const Bridge::IdKey = "Id";
const char* const Bridge::IpAddressKey = "IpAddress";
const char* const Bridge::SslPortKey = "SslPort";
const char* const Bridge::IsValidIpKey = "IsValidIp";
const char* const Bridge::IsAuthorizedKey = "IsAuthorized";
const char* const Bridge::IsBusyKey = "IsBusy";
const char* const Bridge::IsFactoryNewKey = "IsFactoryNew";
const char* const Bridge::ClientKeyKey = "ClientKey";
const char* const Bridge::UserKey = "User";
const char* const Bridge::GroupsKey = "Groups";
const char* const Bridge::SelectedGroupKey = "SelectedGroup";
const char* const Bridge::MaxNoStreamingSessionsKey = "MaxNoStreamingSessions";
const char* const Bridge::CertificateKey = "Certificate";
const char* const Bridge::AppIdKey = "AppId";
const char* const Bridge::LastHttpErrorCodeKey = "LastHttpErrorCode";
const char* const Bridge::LastHttpStatusCodeKey = "LastHttpStatusCode";
const char* const Bridge::LastInternalErrorCodeKey = "LastInternalErrorCode";
const char* const Bridge::LastCurlCodeKey = "LastCurlCode";
const char* const Bridge::ZonesKey = "Zones";

namespace {

const std::map<BridgeStatus, std::string>& status_tags()
{
    static const std::map<BridgeStatus, std::string> tags = {
        {BRIDGE_EMPTY, "ID_NO_BRIDGE_FOUND"},
        {BRIDGE_UNIDENTIFIED, "ID_NO_BRIDGE_FOUND"},
        {BRIDGE_INVALID_MODEL, "ID_INVALID_MODEL"},
        {BRIDGE_NOT_AUTHENTICATED, "ID_BRIDGE_NOT_FOUND"},
        {BRIDGE_NOT_CONNECTED, "ID_BRIDGE_NOT_FOUND"},
        {BRIDGE_INVALID_VERSION, "ID_INVALID_VERSION"},
        {BRIDGE_INVALID_CLIENTKEY, "BRIDGE_INVALID_CLIENTKEY"},
        {BRIDGE_NO_GROUP_AVAILABLE, "ID_NO_GROUP_AVAILABLE"},
        {BRIDGE_INVALID_GROUP_SELECTED, "ID_SELECT_GROUP"},
        {BRIDGE_BUSY, "ID_BRIDGE_BUSY"},
        {BRIDGE_READY, "BRIDGE_READY"},
        {BRIDGE_STREAMING, "BRIDGE_STREAMING"},
    };
    return tags;
}

// The digits after the first "KWZ" or "XJW" that is followed by a digit.
std::optional<std::string_view> model_number(std::string_view modelId)
{
    for (std::size_t position = 0; position + 3 < modelId.size(); ++position) {
        std::string_view prefix = modelId.substr(position, 3);
        if ((prefix == "KWZ" || prefix == "XJW") && DigitRun::IsDigit(modelId[position + 3])) {
            return modelId.substr(position + 3, DigitRun::Length(modelId, position + 3));
        }
    }
    return std::nullopt;
}

} // namespace

Bridge::Bridge(std::shared_ptr<BridgeSettings> bridgeSettings)
    : Bridge("", "", false, std::move(bridgeSettings))
{
}

Bridge::Bridge(const std::string& id, const std::string& ipAddress, bool isValidIp,
               std::shared_ptr<BridgeSettings> bridgeSettings)
    : Settings(std::move(bridgeSettings))
    , Id(id)
    , Address(BridgeAddress::HostAndPort{ipAddress, ""})
    , ValidIp(isValidIp)
    , Groups(std::make_shared<GroupList>())
    , SelectedGroup(NoSelectedGroup)
    , Zones(std::make_shared<ZoneList>())
{
}

std::string Bridge::StatusTag(BridgeStatus status)
{
    auto found = status_tags().find(status);
    return found != status_tags().end() ? found->second : std::string("UNKNOWN");
}

void Bridge::SetUser(const std::string& user)
{
    Pairing.Update([&](Credentials& credentials) { credentials.user = user; });
    if (!IsVornV2()) {
        AppId = user;
    }
}

void Bridge::SetClientKey(const std::string& clientKey)
{
    Pairing.Update([&](Credentials& credentials) { credentials.clientKey = clientKey; });
}

void Bridge::SetCredentials(const Credentials& credentials)
{
    Pairing = credentials;
    if (!IsVornV2()) {
        AppId = credentials.user;
    }
}

void Bridge::SetHostAndPort(const std::string& host, const std::string& port)
{
    Address = BridgeAddress::HostAndPort{host, port};
}

void Bridge::SetIpAddress(const std::string& ipAddress)
{
    Address.Update([&](BridgeAddress::HostAndPort& address) { address.host = ipAddress; });
}

void Bridge::SetSslPort(const std::string& sslPort)
{
    Address.Update([&](BridgeAddress::HostAndPort& address) { address.port = sslPort; });
}

void Bridge::Clear()
{
    Name = std::string();
    Authorized = false;
    ValidIp = false;
    Busy = false;
    FactoryNew = false;
    Pairing = Credentials{};
    AppId = std::string();
    Id = std::string();
    SetIpAddress("");
    Apiversion = std::string();
    ModelId = std::string();
    SelectedGroup = std::string();
    Groups = std::make_shared<GroupList>();
    Zones = std::make_shared<ZoneList>();
    ListsRead = false;
    LastHttpErrorCode = 0;
    LastInternalErrorCode = 0;
    LastCurlCode = -1;
}

void Bridge::SerializeBase(JSONNode* node) const
{
    Serializable::Serialize(node);
    SerializeValue(node, NameKey, Name.Load());
    SerializeValue(node, ModelIdKey, ModelId.Load());
    SerializeValue(node, ApiversionKey, Apiversion.Load());
    SerializeValue(node, SwversionKey, Swversion.Load());
    SerializeValue(node, IdKey, Id.Load());
    const BridgeAddress::HostAndPort address = Address.Load();
    SerializeValue(node, IpAddressKey, address.host);
    SerializeValue(node, SslPortKey, address.port);
    SerializeValue(node, IsValidIpKey, ValidIp.Load());
    SerializeValue(node, IsAuthorizedKey, Authorized.Load());
    const Credentials pairing = Pairing.Load();
    SerializeValue(node, ClientKeyKey, pairing.clientKey);
    SerializeValue(node, UserKey, pairing.user);
    SerializeValue(node, SelectedGroupKey, SelectedGroup.Load());
    SerializeValue(node, MaxNoStreamingSessionsKey, MaxNoStreamingSessions.Load());
    SerializeValue(node, CertificateKey, Certificate.Load());
}

void Bridge::Serialize(JSONNode* node) const
{
    SerializeBase(node);
    SerializeList(node, GroupsKey, Groups.Load());
    SerializeList(node, ZonesKey, Zones.Load());
}

void Bridge::DeserializeSingleValues(const JSONNode* node)
{
    for (const auto& [key, field] : {std::pair<const char*, SharedField<std::string>*>{NameKey, &Name},
                                     {ModelIdKey, &ModelId},
                                     {ApiversionKey, &Apiversion},
                                     {SwversionKey, &Swversion},
                                     {IdKey, &Id},
                                     {CertificateKey, &Certificate}}) {
        std::string value;
        DeserializeValue(node, key, &value, "");
        *field = value;
    }
    Credentials pairing;
    DeserializeValue(node, UserKey, &pairing.user, "");
    DeserializeValue(node, ClientKeyKey, &pairing.clientKey, "");
    Pairing = pairing;
    BridgeAddress::HostAndPort address;
    DeserializeValue(node, IpAddressKey, &address.host, "");
    DeserializeValue(node, SslPortKey, &address.port, "");
    Address = address;
    if (address.port.empty()) {
        // An older record kept "host:port" as its address.
        SetAddress(address.host);
    }
    bool validIp = false;
    DeserializeValue(node, IsValidIpKey, &validIp, false);
    ValidIp = validIp;
    bool authorized = false;
    DeserializeValue(node, IsAuthorizedKey, &authorized, false);
    Authorized = authorized;
    DeserializeValue(node, SelectedGroupKey, &SelectedGroup, "");
    int sessions = 0;
    DeserializeValue(node, MaxNoStreamingSessionsKey, &sessions, 0);
    MaxNoStreamingSessions = sessions;
    AppId = pairing.user;
}

void Bridge::Deserialize(const JSONNode* node)
{
    DeserializeSingleValues(node);
    DeserializeList(node, Groups, GroupsKey);
    DeserializeList(node, Zones, ZonesKey);
}

std::string Bridge::GetTypeName() const
{
    return "qirstream.Bridge";
}

std::string Bridge::SerializeBaseToString() const
{
    JSONNode root = JSONNode::make_object();
    SerializeBase(&root);
    return root.write();
}

bool Bridge::DeserializeBaseFromString(const std::string& text)
{
    support::JSONParseResult parsed = support::JSONReader::parse(text);
    DeserializeSingleValues(&parsed.node);
    return parsed.ok;
}

BridgeStatus Bridge::GetStatus() const
{
    if (IsEmpty()) {
        return BRIDGE_EMPTY;
    }
    if (!IsIdentified()) {
        return BRIDGE_UNIDENTIFIED;
    }
    if (!IsValidModel()) {
        return BRIDGE_INVALID_MODEL;
    }
    if (!IsAuthenticated()) {
        return BRIDGE_NOT_AUTHENTICATED;
    }
    if (!IsConnected()) {
        return BRIDGE_NOT_CONNECTED;
    }
    if (!IsValidApiVersion()) {
        return BRIDGE_INVALID_VERSION;
    }
    if (!IsValidClientKey()) {
        return BRIDGE_INVALID_CLIENTKEY;
    }
    const GroupListPtr groups = Groups.Load();
    if (!groups || groups->empty()) {
        return BRIDGE_NO_GROUP_AVAILABLE;
    }
    if (!IsSelectedGroupFound()) {
        return BRIDGE_INVALID_GROUP_SELECTED;
    }
    if (Busy) {
        return BRIDGE_BUSY;
    }
    GroupPtr selected = FindSelectedGroup();
    if (selected && selected->IsActive() && selected->GetOwner() == AppId.Load()) {
        return BRIDGE_STREAMING;
    }
    return BRIDGE_READY;
}

std::string Bridge::GetStatusTag() const
{
    return StatusTag(GetStatus());
}

std::string Bridge::GetStatusText(const std::shared_ptr<IMessageTranslator>& translator) const
{
    return translator ? translator->Translate(GetStatusTag()) : GetStatusTag();
}

std::string Bridge::UrlWithPath(const std::string& path) const
{
    // An address that is not an IP literal (or a bad port) leaves the host
    // empty, so the URL can reach no server rather than another one.
    const BridgeAddress::HostAndPort address = Address.Load();
    auto authority = BridgeAddress::UrlAuthority(address.host, address.port);
    return "https://" + authority.value_or(std::string()) + path;
}

std::string Bridge::GetBaseUrl() const
{
    return UrlWithPath("");
}

std::string Bridge::GetUrl(bool useVornV2, bool eventStream) const
{
    if (useVornV2 && IsVornV2()) {
        return UrlWithPath(eventStream ? "/eventstream/vorn/v2" : "/vorn/v2/resource");
    }
    return UrlWithPath("/api/");
}

std::string Bridge::GetApiUrl(bool useVornV2, bool eventStream) const
{
    std::string url = GetUrl(useVornV2, eventStream);
    const std::string user = GetUser();
    if (!useVornV2 && !user.empty()) {
        url += BridgeAddress::EncodePathSegment(user) + "/";
    }
    return url;
}

std::string Bridge::GetConfigUrl() const
{
    return UrlWithPath("/api/config/");
}

std::string Bridge::GetSelectedGroupUrl() const
{
    const std::string group = BridgeAddress::EncodePathSegment(SelectedGroup.Load());
    if (IsVornV2()) {
        return UrlWithPath("/vorn/v2/resource/entertainment_configuration/" + group);
    }
    return UrlWithPath("/api/" + BridgeAddress::EncodePathSegment(GetUser()) + "/groups/" + group);
}

std::string Bridge::GetSelectedGroupActionUrl() const
{
    if (IsVornV2()) {
        return {};
    }
    return UrlWithPath("/api/" + BridgeAddress::EncodePathSegment(GetUser()) + "/groups/" +
                       BridgeAddress::EncodePathSegment(SelectedGroup.Load()) + "/action");
}

std::string Bridge::GetAuthUrl() const
{
    return UrlWithPath("/auth/v1");
}

bool Bridge::IsReady() const
{
    return GetStatus() == BRIDGE_READY;
}

bool Bridge::IsStreaming() const
{
    return GetStatus() == BRIDGE_STREAMING;
}

bool Bridge::IsEmpty() const
{
    return Address.Load().host.empty();
}

bool Bridge::IsIdentified() const
{
    return !IsEmpty() && !Id.Load().empty();
}

bool Bridge::IsAuthenticated() const
{
    return IsIdentified() && !GetUser().empty() && Authorized && IsValidModel();
}

bool Bridge::IsConnected() const
{
    return IsAuthenticated() && ValidIp;
}

bool Bridge::IsValidModel() const
{
    if (!Settings) {
        return false;
    }
    const std::string modelId = ModelId.Load();
    auto digits = model_number(modelId);
    if (!digits) {
        return false;
    }
    auto number = DigitRun::ToInt(*digits);
    return number && *number >= Settings->GetSupportedModel();
}

bool Bridge::IsValidApiVersion() const
{
    if (!Settings) {
        return false;
    }
    const ApiVersion version(Apiversion.Load());
    const ApiVersion supported(Settings->GetSupportedApiVersionMajor(), Settings->GetSupportedApiVersionMinor(),
                               Settings->GetSupportedApiVersionBuild());
    return version.IsValid() && version >= supported;
}

bool Bridge::IsValidClientKey() const
{
    return GetClientKey().size() == 32;
}

bool Bridge::IsValid() const
{
    return IsIdentified() && IsValidModel() && !GetUser().empty() && IsValidClientKey();
}

bool Bridge::IsValidAndAuthorized() const
{
    return IsValid() && Authorized;
}

bool Bridge::IsVornV2() const
{
    const std::string swversion = Swversion.Load();
    if (swversion.empty() || !Settings) {
        return false;
    }
    // strtoll: leading blanks and a sign allowed, stops at the first
    // non-digit, saturates on overflow; it never throws.
    const long long version = std::strtoll(swversion.c_str(), nullptr, 10);
    if (version < Settings->GetSupportedVornV2SwVersion()) {
        return false;
    }
    return ModelId.Load().empty() || IsValidModel();
}

int Bridge::GetGeneration() const
{
    const std::string modelId = ModelId.Load();
    if (modelId == "KWZ002") {
        return 2;
    }
    if (modelId == "KWZ003" || modelId == "KWZ002_BETA") {
        return 3;
    }
    if (modelId == "KWZ001") {
        return 1;
    }
    return 0;
}

bool Bridge::SelectGroupIfOnlyOne()
{
    const GroupListPtr groups = Groups.Load();
    if (!groups || groups->size() != 1 || !groups->front()) {
        return false;
    }
    SelectedGroup = groups->front()->GetId();
    return true;
}

bool Bridge::SelectGroup(const std::string& groupId)
{
    if (!FindGroup(groupId)) {
        return false;
    }
    SelectedGroup = groupId;
    return true;
}

GroupPtr Bridge::FindSelectedGroup() const
{
    return FindGroup(SelectedGroup.Load());
}

LightListPtr Bridge::GetSelectedGroupLights() const
{
    const GroupPtr group = FindSelectedGroup();
    LightListPtr lights = group ? group->GetLights() : nullptr;
    return lights ? lights : std::make_shared<LightList>();
}

GroupPtr Bridge::FindGroup(const std::string& groupId) const
{
    const GroupListPtr groups = Groups.Load();
    if (!groups) {
        return {};
    }
    for (const GroupPtr& group : *groups) {
        if (group && group->GetId() == groupId) {
            return group;
        }
    }
    return {};
}

void Bridge::DeleteGroup(const std::string& groupId)
{
    const auto lists = LockLists();
    const GroupListPtr groups = Groups.Load();
    if (!groups) {
        return;
    }
    auto found = std::find_if(groups->begin(), groups->end(),
                              [&](const GroupPtr& group) { return group && group->GetId() == groupId; });
    if (found == groups->end()) {
        return;
    }
    auto rest = std::make_shared<GroupList>(groups->begin(), found);
    rest->insert(rest->end(), std::next(found), groups->end());
    Groups = rest;
}

bool Bridge::UpdateGroup(const std::string& groupId, const std::function<void(Group&)>& change)
{
    const auto lists = LockLists();
    const GroupListPtr groups = Groups.Load();
    if (!groups) {
        return false;
    }
    auto changed = std::make_shared<GroupList>(*groups);
    for (GroupPtr& group : *changed) {
        if (group && group->GetId() == groupId) {
            auto copy = std::make_shared<Group>(*group);
            change(*copy);
            group = copy;
            Groups = changed;
            return true;
        }
    }
    return false;
}

bool Bridge::SetGroupStreaming(const std::string& groupId, bool active, const std::string& owner)
{
    return UpdateGroup(groupId, [&](Group& group) {
        group.SetActive(active);
        group.SetOwner(owner);
    });
}

std::unique_lock<std::recursive_mutex> Bridge::LockLists() const
{
    return std::unique_lock<std::recursive_mutex>(Lists.mutex);
}

GroupListPtr Bridge::GetGroupsStreamedByOthers() const
{
    auto result = std::make_shared<GroupList>();
    const GroupListPtr groups = Groups.Load();
    if (!groups) {
        return result;
    }
    const std::string appId = AppId.Load();
    for (const GroupPtr& group : *groups) {
        if (group && group->IsActive() && group->GetOwner() != appId) {
            result->push_back(group);
        }
    }
    return result;
}

unsigned int Bridge::GetActiveGroupCount() const
{
    const GroupListPtr groups = Groups.Load();
    if (!groups) {
        return 0;
    }
    return static_cast<unsigned int>(std::count_if(groups->begin(), groups->end(),
                                                   [](const GroupPtr& group) { return group && group->IsActive(); }));
}

bool Bridge::IsGroupSelected() const
{
    return SelectedGroup.Load() != NoSelectedGroup;
}

bool Bridge::IsSelectedGroupFound() const
{
    return FindSelectedGroup() != nullptr;
}

bool Bridge::IsSelectedGroupProxyUnreachable() const
{
    GroupPtr group = FindSelectedGroup();
    return group && !group->GetProxyNode().isReachable;
}

ZonePtr Bridge::FindZone(const std::string& zoneId) const
{
    const ZoneListPtr zones = Zones.Load();
    if (!zones) {
        return {};
    }
    for (const ZonePtr& zone : *zones) {
        if (zone && zone->GetId() == zoneId) {
            return zone;
        }
    }
    return {};
}

std::shared_ptr<Bridge> Bridge::Clone() const
{
    auto copy = std::make_shared<Bridge>(*this);
    copy->Groups = clone_list(copy->Groups.Load());
    copy->Zones = clone_list(copy->Zones.Load());
    return copy;
}

void Bridge::SetAddress(const std::string& address)
{
    const std::optional<BridgeAddress::HostAndPort> parts = BridgeAddress::Split(address);
    Address = parts ? *parts : BridgeAddress::HostAndPort{address, ""};
}

bool Bridge::HasAddress(const std::string& address) const
{
    const BridgeAddress::HostAndPort stored = Address.Load();
    return BridgeAddress::IsSameAddress(stored.host, stored.port, address);
}

} // namespace qirstream
