#pragma once

#include "qirstream/model/BridgeAddress.h"
#include "qirstream/model/BridgeSettings.h"
#include "qirstream/model/Group.h"
#include "qirstream/model/Serializable.h"
#include "qirstream/model/SharedField.h"
#include "qirstream/model/Zone.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qirstream {

class IMessageTranslator;

enum BridgeStatus : int {
    BRIDGE_EMPTY = 0,
    BRIDGE_UNIDENTIFIED = 1,
    BRIDGE_INVALID_MODEL = 2,
    BRIDGE_NOT_AUTHENTICATED = 3,
    BRIDGE_NOT_CONNECTED = 4,
    BRIDGE_INVALID_VERSION = 5,
    BRIDGE_INVALID_CLIENTKEY = 6,
    BRIDGE_NO_GROUP_AVAILABLE = 7,
    BRIDGE_INVALID_GROUP_SELECTED = 8,
    BRIDGE_BUSY = 9,
    BRIDGE_READY = 10,
    BRIDGE_STREAMING = 11,
};

// The SDK's record of one bridge: identity, address, credentials, groups and
// zones, with the status derived from them and the REST URLs built from them.
class Bridge : public Serializable {
public:
    static const char* const NoSelectedGroup; // "___NO_SELECTED_GROUP___"

    static const char* const BridgeSettingsKey;
    static const char* const NameKey;
    static const char* const ModelIdKey;
    static const char* const ApiversionKey;
    static const char* const SwversionKey;
    static const char* const IdKey;
    static const char* const IpAddressKey;
    static const char* const SslPortKey;
    static const char* const IsValidIpKey;
    static const char* const IsAuthorizedKey;
    static const char* const IsBusyKey;
    static const char* const IsFactoryNewKey;
    static const char* const ClientKeyKey;
    static const char* const UserKey;
    static const char* const GroupsKey;
    static const char* const SelectedGroupKey;
    static const char* const MaxNoStreamingSessionsKey;
    static const char* const CertificateKey;
    static const char* const AppIdKey;
    static const char* const LastHttpErrorCodeKey;
    static const char* const LastHttpStatusCodeKey;
    static const char* const LastInternalErrorCodeKey;
    static const char* const LastCurlCodeKey;
    static const char* const ZonesKey;

    // What one pairing gave: a thread that connects while the authenticator pairs again sees the
    // user and the key of one pairing, never one of each.
    struct Credentials {
        std::string user;
        std::string clientKey;
        bool operator==(const Credentials&) const = default;
    };

    explicit Bridge(std::shared_ptr<BridgeSettings> bridgeSettings);
    Bridge(const std::string& id, const std::string& ipAddress, bool isValidIp,
           std::shared_ptr<BridgeSettings> bridgeSettings);
    // Shares the settings and the group and zone lists with the source.
    Bridge(const Bridge&) = default;
    Bridge& operator=(const Bridge&) = default;
    ~Bridge() override = default;

    // The tag of a status ("UNKNOWN" for a value without one).
    static std::string StatusTag(BridgeStatus status);

    const std::shared_ptr<BridgeSettings>& GetBridgeSettings() const { return Settings; }
    void SetBridgeSettings(const std::shared_ptr<BridgeSettings>& settings) { Settings = settings; }
    std::string GetName() const { return Name.Load(); }
    void SetName(const std::string& name) { Name = name; }
    std::string GetModelId() const { return ModelId.Load(); }
    void SetModelId(const std::string& modelId) { ModelId = modelId; }
    std::string GetApiversion() const { return Apiversion.Load(); }
    void SetApiversion(const std::string& apiversion) { Apiversion = apiversion; }
    std::string GetSwversion() const { return Swversion.Load(); }
    void SetSwversion(const std::string& swversion) { Swversion = swversion; }
    std::string GetId() const { return Id.Load(); }
    void SetId(const std::string& id) { Id = id; }
    // The address is one record: a thread that builds a URL while a search moves the bridge sees
    // the old host and port or the new ones, never one of each.
    std::string GetIpAddress() const { return Address.Load().host; }
    std::string GetSslPort() const { return Address.Load().port; }
    // Take the host and the port as they stand, with no check. The host alone keeps the port
    // the record holds at the moment of the write, and the port alone keeps the host: a thread
    // that sets one half never puts back a half that another thread changed meanwhile.
    void SetHostAndPort(const std::string& host, const std::string& port);
    void SetIpAddress(const std::string& ipAddress);
    void SetSslPort(const std::string& sslPort);
    // Takes the host and the port of another record of the bridge (a search result) at once.
    void SetAddressOf(const Bridge& other) { Address = other.Address.Load(); }
    // Takes an address as typed or discovered ("host" or "host:port", BridgeAddress::Split) in
    // the one stored form: the host as IpAddress, the port (or "") as SslPort. Text that is not
    // an address is kept as the IpAddress, with no port, so that it fails like an address that
    // does not answer.
    void SetAddress(const std::string& address);
    // True when the bridge is at the address as the user typed it (BridgeAddress::IsSameAddress).
    bool HasAddress(const std::string& address) const;
    bool IsValidIp() const { return ValidIp; }
    void SetIsValidIp(const bool& valid) { ValidIp = valid; }
    bool IsAuthorized() const { return Authorized; }
    void SetIsAuthorized(const bool& authorized) { Authorized = authorized; }
    bool IsBusy() const { return Busy; }
    void SetIsBusy(const bool& busy) { Busy = busy; }
    bool IsFactoryNew() const { return FactoryNew; }
    void SetIsFactoryNew(const bool& factoryNew) { FactoryNew = factoryNew; }
    std::string GetClientKey() const { return Pairing.Load().clientKey; }
    void SetClientKey(const std::string& clientKey);
    std::string GetUser() const { return Pairing.Load().user; }
    // Also sets AppId to the user on a bridge that is not Vorn v2 capable.
    void SetUser(const std::string& user);
    Credentials GetCredentials() const { return Pairing.Load(); }
    // The user and the key of one pairing at once; AppId as SetUser sets it.
    void SetCredentials(const Credentials& credentials);
    // The lists as their holder: a list the event stream replaces stays alive for whoever holds it.
    GroupListPtr GetGroups() const { return Groups.Load(); }
    void SetGroups(const GroupListPtr& groups) { Groups = groups; }
    std::string GetSelectedGroup() const { return SelectedGroup.Load(); }
    void SetSelectedGroup(const std::string& groupId) { SelectedGroup = groupId; }
    int GetMaxNoStreamingSessions() const { return MaxNoStreamingSessions; }
    void SetMaxNoStreamingSessions(const int& sessions) { MaxNoStreamingSessions = sessions; }
    std::string GetCertificate() const { return Certificate.Load(); }
    void SetCertificate(const std::string& certificate) { Certificate = certificate; }
    std::string GetAppId() const { return AppId.Load(); }
    void SetAppId(const std::string& appId) { AppId = appId; }
    int GetLastHttpErrorCode() const { return LastHttpErrorCode; }
    void SetLastHttpErrorCode(const int& code) { LastHttpErrorCode = code; }
    int GetLastHttpStatusCode() const { return LastHttpStatusCode; }
    void SetLastHttpStatusCode(const int& code) { LastHttpStatusCode = code; }
    int GetLastInternalErrorCode() const { return LastInternalErrorCode; }
    void SetLastInternalErrorCode(const int& code) { LastInternalErrorCode = code; }
    int GetLastCurlCode() const { return LastCurlCode; }
    void SetLastCurlCode(const int& code) { LastCurlCode = code; }
    ZoneListPtr GetZones() const { return Zones.Load(); }
    void SetZones(const ZoneListPtr& zones) { Zones = zones; }
    // Whether the group and zone lists are those of a whole read that succeeded in this run (kept
    // up by its event stream since): not while a read fills them, after a read that failed on its
    // way, or for a record loaded from a file.
    bool AreListsRead() const { return ListsRead; }
    void SetListsRead(bool read) { ListsRead = read; }

    void Clear();

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
    std::string GetTypeName() const override;

    virtual BridgeStatus GetStatus() const;
    virtual std::string GetStatusTag() const;
    // The user text for the status; the tag itself when no translator is given.
    virtual std::string GetStatusText(const std::shared_ptr<IMessageTranslator>& translator) const;

    // URL builders. The host is the address when it is an IP literal (with
    // an optional port) and SslPort is empty or a valid port; otherwise the
    // host is left empty, as for an empty address. Path parts taken from the
    // record are percent-encoded.
    virtual std::string GetApiUrl(bool useVornV2, bool eventStream) const;
    virtual std::string GetBaseUrl() const;
    virtual std::string GetConfigUrl() const;
    virtual std::string GetSelectedGroupUrl() const;
    virtual std::string GetSelectedGroupActionUrl() const;
    virtual std::string GetAuthUrl() const;
    std::string GetUrl(bool useVornV2, bool eventStream) const;

    virtual bool IsReady() const;
    virtual bool IsStreaming() const;
    virtual bool IsEmpty() const;
    virtual bool IsIdentified() const;
    virtual bool IsAuthenticated() const;
    virtual bool IsConnected() const;
    virtual bool IsValidModel() const;
    virtual bool IsValidApiVersion() const;
    virtual bool IsValidClientKey() const;
    virtual bool IsValid() const;
    virtual bool IsValidAndAuthorized() const;
    bool IsVornV2() const;

    virtual bool SelectGroupIfOnlyOne();
    virtual bool SelectGroup(const std::string& groupId);
    virtual GroupPtr FindSelectedGroup() const;
    virtual LightListPtr GetSelectedGroupLights() const;
    virtual GroupPtr FindGroup(const std::string& groupId) const;
    // Sets a new list without the group: whoever holds the old list keeps it whole.
    virtual void DeleteGroup(const std::string& groupId);
    // Changes a copy of the group, which then takes its place in a new list: a reader sees the
    // group before or after the whole change. False when the list holds no group of that id.
    bool UpdateGroup(const std::string& groupId, const std::function<void(Group&)>& change);
    // The group's Active flag and Owner together, as UpdateGroup changes them.
    bool SetGroupStreaming(const std::string& groupId, bool active, const std::string& owner);
    // Held by every writer that reads a list of the record, changes it and sets the result
    // (DeleteGroup, UpdateGroup, the config retrieval's handlers), so that no change is lost under
    // another. Recursive; a copy of the record has a lock of its own.
    std::unique_lock<std::recursive_mutex> LockLists() const;
    virtual GroupListPtr GetGroupsStreamedByOthers() const;
    virtual unsigned int GetActiveGroupCount() const;
    virtual bool IsGroupSelected() const;
    virtual bool IsSelectedGroupFound() const;
    virtual bool IsSelectedGroupProxyUnreachable() const;
    virtual ZonePtr FindZone(const std::string& zoneId) const;
    // 0 to 3 from the exact model id.
    virtual int GetGeneration() const;
    // The type and the single-valued members, without the lists.
    virtual void SerializeBase(JSONNode* node) const;

    std::string SerializeBaseToString() const;
    bool DeserializeBaseFromString(const std::string& text);

    // A bridge with its own clones of the group and zone lists.
    std::shared_ptr<Bridge> Clone() const;

private:
    // Not copied with the record: each record's writers take their own.
    struct ListLock {
        ListLock() = default;
        ListLock(const ListLock&) {}
        ListLock& operator=(const ListLock&) { return *this; }
        std::recursive_mutex mutex;
    };

    void DeserializeSingleValues(const JSONNode* node);
    std::string UrlWithPath(const std::string& path) const;

    std::shared_ptr<BridgeSettings> Settings;
    // What the config retrieval writes into the live bridge while the application reads it.
    SharedField<std::string> Name;
    SharedField<std::string> ModelId;
    SharedField<std::string> Apiversion;
    SharedField<std::string> Swversion;
    SharedField<std::string> Id;
    // Rewritten by a search and by the authenticator while other threads build URLs from them.
    SharedField<BridgeAddress::HostAndPort> Address;
    SharedField<bool> ValidIp = false;
    SharedField<bool> Authorized = false;
    SharedField<bool> Busy = false;
    SharedField<bool> FactoryNew = false;
    SharedField<Credentials> Pairing;
    SharedField<GroupListPtr> Groups;
    SharedField<std::string> SelectedGroup;
    SharedField<int> MaxNoStreamingSessions = 0;
    // Pinned from the first verified answer, on the thread that delivers it, while others connect.
    SharedField<std::string> Certificate;
    SharedField<std::string> AppId;
    SharedField<int> LastHttpErrorCode = 0;
    SharedField<int> LastHttpStatusCode = 0;
    SharedField<int> LastInternalErrorCode = 0;
    SharedField<int> LastCurlCode = -1;
    SharedField<ZoneListPtr> Zones;
    SharedField<bool> ListsRead = false;
    mutable ListLock Lists;
};

using BridgePtr = std::shared_ptr<Bridge>;
using BridgeList = std::vector<BridgePtr>;
using BridgeListPtr = std::shared_ptr<BridgeList>;

} // namespace qirstream
