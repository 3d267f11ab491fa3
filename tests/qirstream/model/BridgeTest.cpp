#include "qirstream/model/IMessageTranslator.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeAddress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using namespace qirstream;

namespace {

const std::string kClientKey(32, 'a');

std::shared_ptr<Bridge> ready_bridge()
{
    auto bridge = std::make_shared<Bridge>("021234fffe000001", "192.168.1.2", true, std::make_shared<BridgeSettings>());
    bridge->SetModelId("KWZ002");
    bridge->SetApiversion("1.24.0");
    bridge->SetUser("user1");
    bridge->SetIsAuthorized(true);
    bridge->SetClientKey(kClientKey);
    auto group = std::make_shared<Group>();
    group->SetId("1");
    bridge->GetGroups()->push_back(group);
    bridge->SelectGroup("1");
    return bridge;
}

GroupPtr group_with(const std::string& id, bool active, const std::string& owner)
{
    auto group = std::make_shared<Group>();
    group->SetId(id);
    group->SetActive(active);
    group->SetOwner(owner);
    return group;
}

struct StatusCase {
    const char* what;
    std::function<void(Bridge&)> change;
    BridgeStatus status;
    const char* tag;
};

} // namespace

TEST(BridgeTest, NewRecordDefaults)
{
    Bridge bridge(std::make_shared<BridgeSettings>());
    EXPECT_EQ(bridge.GetStatus(), BRIDGE_EMPTY);
    EXPECT_EQ(bridge.GetSelectedGroup(), "___NO_SELECTED_GROUP___");
    EXPECT_EQ(bridge.GetLastCurlCode(), -1);
    EXPECT_FALSE(bridge.IsGroupSelected());
    EXPECT_NE(bridge.GetGroups(), nullptr);
    EXPECT_NE(bridge.GetZones(), nullptr);
}

// Each row breaks one more condition than the ready bridge has; the first
// failing test in the status order decides.
TEST(BridgeTest, StatusFollowsTheOrderOfItsTests)
{
    const StatusCase cases[] = {
        {"ready", [](Bridge&) {}, BRIDGE_READY, "BRIDGE_READY"},
        {"no address", [](Bridge& b) { b.SetIpAddress(""); }, BRIDGE_EMPTY, "ID_NO_BRIDGE_FOUND"},
        {"no id", [](Bridge& b) { b.SetId(""); }, BRIDGE_UNIDENTIFIED, "ID_NO_BRIDGE_FOUND"},
        {"old model and no user",
            [](Bridge& b) {
                b.SetModelId("KWZ001");
                b.SetUser("");
            },
            BRIDGE_INVALID_MODEL, "ID_INVALID_MODEL"},
        {"not authorised", [](Bridge& b) { b.SetIsAuthorized(false); }, BRIDGE_NOT_AUTHENTICATED,
            "ID_BRIDGE_NOT_FOUND"},
        {"no user", [](Bridge& b) { b.SetUser(""); }, BRIDGE_NOT_AUTHENTICATED, "ID_BRIDGE_NOT_FOUND"},
        {"address not valid", [](Bridge& b) { b.SetIsValidIp(false); }, BRIDGE_NOT_CONNECTED, "ID_BRIDGE_NOT_FOUND"},
        {"old api", [](Bridge& b) { b.SetApiversion("1.23.0"); }, BRIDGE_INVALID_VERSION, "ID_INVALID_VERSION"},
        {"no api", [](Bridge& b) { b.SetApiversion(""); }, BRIDGE_INVALID_VERSION, "ID_INVALID_VERSION"},
        {"short key", [](Bridge& b) { b.SetClientKey(std::string(31, 'k')); }, BRIDGE_INVALID_CLIENTKEY,
            "BRIDGE_INVALID_CLIENTKEY"},
        {"long key", [](Bridge& b) { b.SetClientKey(std::string(33, 'k')); }, BRIDGE_INVALID_CLIENTKEY,
            "BRIDGE_INVALID_CLIENTKEY"},
        {"key of any characters", [](Bridge& b) { b.SetClientKey(std::string(32, '#')); }, BRIDGE_READY,
            "BRIDGE_READY"},
        {"no groups", [](Bridge& b) { b.GetGroups()->clear(); }, BRIDGE_NO_GROUP_AVAILABLE, "ID_NO_GROUP_AVAILABLE"},
        {"marker selected", [](Bridge& b) { b.SetSelectedGroup(Bridge::NoSelectedGroup); },
            BRIDGE_INVALID_GROUP_SELECTED, "ID_SELECT_GROUP"},
        {"unknown group selected", [](Bridge& b) { b.SetSelectedGroup("9"); }, BRIDGE_INVALID_GROUP_SELECTED,
            "ID_SELECT_GROUP"},
        {"busy while streaming",
            [](Bridge& b) {
                b.SetIsBusy(true);
                b.FindSelectedGroup()->SetActive(true);
                b.FindSelectedGroup()->SetOwner(b.GetAppId());
            },
            BRIDGE_BUSY, "ID_BRIDGE_BUSY"},
        {"streaming",
            [](Bridge& b) {
                b.FindSelectedGroup()->SetActive(true);
                b.FindSelectedGroup()->SetOwner(b.GetAppId());
            },
            BRIDGE_STREAMING, "BRIDGE_STREAMING"},
        {"another application streams",
            [](Bridge& b) {
                b.FindSelectedGroup()->SetActive(true);
                b.FindSelectedGroup()->SetOwner("other");
            },
            BRIDGE_READY, "BRIDGE_READY"},
        {"owned but not active", [](Bridge& b) { b.FindSelectedGroup()->SetOwner(b.GetAppId()); }, BRIDGE_READY,
            "BRIDGE_READY"},
    };
    for (const StatusCase& c : cases) {
        auto bridge = ready_bridge();
        c.change(*bridge);
        EXPECT_EQ(bridge->GetStatus(), c.status) << c.what;
        EXPECT_EQ(bridge->GetStatusTag(), c.tag) << c.what;
        EXPECT_EQ(bridge->IsReady(), c.status == BRIDGE_READY) << c.what;
        EXPECT_EQ(bridge->IsStreaming(), c.status == BRIDGE_STREAMING) << c.what;
    }
    EXPECT_EQ(Bridge::StatusTag(static_cast<BridgeStatus>(12)), "UNKNOWN");
}

TEST(BridgeTest, StatusTextAsksTheTranslatorForTheTag)
{
    struct RecordingTranslator : IMessageTranslator {
        std::string Translate(std::string idName) override { return "text of " + idName; }
    };
    auto bridge = ready_bridge();
    EXPECT_EQ(bridge->GetStatusText(std::make_shared<RecordingTranslator>()), "text of BRIDGE_READY");
    EXPECT_EQ(bridge->GetStatusText(nullptr), "BRIDGE_READY");
}

TEST(BridgeTest, ModelValidity)
{
    const std::pair<const char*, bool> cases[] = {{"KWZ002", true}, {"KWZ003", true}, {"KWZ002_BETA", true},
        {"XJW002", true}, {"xKWZ010", true}, {"KWZ001", false}, {"", false}, {"KWZ", false}, {"kwz002", false},
        {"KWZx2KWZ005", true}, {"KWZ99999999999999999999", false}, {"KWZ2147483647", true}};
    for (const auto& [model, valid] : cases) {
        auto bridge = ready_bridge();
        bridge->SetModelId(model);
        EXPECT_EQ(bridge->IsValidModel(), valid) << model;
    }
}

TEST(BridgeTest, Generation)
{
    const std::pair<const char*, int> cases[] = {
        {"KWZ002", 2}, {"KWZ003", 3}, {"KWZ002_BETA", 3}, {"KWZ001", 1}, {"XJW002", 0}, {"KWZ0021", 0}, {"", 0}};
    for (const auto& [model, generation] : cases) {
        Bridge bridge(nullptr);
        bridge.SetModelId(model);
        EXPECT_EQ(bridge.GetGeneration(), generation) << model;
    }
}

TEST(BridgeTest, VornV2Capability)
{
    struct Case {
        const char* swversion;
        const char* model;
        bool vornV2;
    };
    const Case cases[] = {{"1944193080", "KWZ002", true}, {"1944193079", "KWZ002", false}, {"1944193080", "", true},
        {"1944193080", "KWZ001", false}, {"", "KWZ002", false}, {"  +1944193080abc", "KWZ002", true},
        {"abc", "KWZ002", false}, {"99999999999999999999999", "KWZ002", true}};
    for (const Case& c : cases) {
        auto bridge = ready_bridge();
        bridge->SetSwversion(c.swversion);
        bridge->SetModelId(c.model);
        EXPECT_EQ(bridge->IsVornV2(), c.vornV2) << c.swversion << " " << c.model;
    }
}

// The config retrieval writes the identity of the live bridge on its worker while the application
// reads it on its own thread: every read sees one whole value, never a half-written text.
TEST(BridgeTest, IdentityWrittenOnOneThreadIsReadWholeOnAnother)
{
    struct Identity {
        std::string name, model, apiversion, swversion, id;
    };
    const Identity identities[] = {
        {"Living room bridge with a long name", "KWZ002", "1.24.0", "1944193080", "021234fffe000001"},
        {"Kitchen", "KWZ003_LONGER_MODEL_TEXT", "1.60.0-long-version-text", "1972004020", "021234fffe0000ff"}};
    auto bridge = ready_bridge();
    const auto write = [&](int round) {
        const Identity& identity = identities[round % 2];
        bridge->SetName(identity.name);
        bridge->SetModelId(identity.model);
        bridge->SetApiversion(identity.apiversion);
        bridge->SetSwversion(identity.swversion);
        bridge->SetId(identity.id);
        bridge->SetIsFactoryNew(round % 2 == 1);
    };
    write(0);
    std::atomic<bool> writing{true};
    std::thread retrieval([&] {
        for (int round = 1; round < 20000; ++round) {
            write(round);
        }
        writing = false;
    });
    const auto isOneOf = [&](const std::string& value, std::string Identity::*field) {
        return value == identities[0].*field || value == identities[1].*field;
    };
    int reads = 0;
    bool whole = true;
    while (writing || reads == 0) {
        whole = whole && isOneOf(bridge->GetName(), &Identity::name) && isOneOf(bridge->GetModelId(), &Identity::model)
            && isOneOf(bridge->GetApiversion(), &Identity::apiversion)
            && isOneOf(bridge->GetSwversion(), &Identity::swversion) && isOneOf(bridge->GetId(), &Identity::id);
        bridge->IsVornV2();
        bridge->GetGeneration();
        bridge->IsFactoryNew();
        ++reads;
    }
    retrieval.join();
    EXPECT_TRUE(whole) << "a read saw a half-written value";
}

TEST(BridgeTest, SetUserSetsAppIdOnlyOnOlderBridges)
{
    Bridge older(std::make_shared<BridgeSettings>());
    older.SetUser("key");
    EXPECT_EQ(older.GetAppId(), "key");

    Bridge newer(std::make_shared<BridgeSettings>());
    newer.SetSwversion("1944193080");
    newer.SetAppId("app-id");
    newer.SetUser("key");
    EXPECT_EQ(newer.GetAppId(), "app-id");
}

TEST(BridgeTest, ClearEmptiesIdentityButKeepsSomeFields)
{
    auto bridge = ready_bridge();
    bridge->SetSwversion("1944193080");
    bridge->SetCertificate("PEM");
    bridge->SetSslPort("443");
    bridge->SetMaxNoStreamingSessions(2);
    bridge->SetLastHttpStatusCode(404);
    bridge->SetLastCurlCode(7);
    auto oldGroups = bridge->GetGroups();
    bridge->Clear();
    EXPECT_EQ(bridge->GetStatus(), BRIDGE_EMPTY);
    EXPECT_EQ(bridge->GetSelectedGroup(), "");
    EXPECT_TRUE(bridge->IsGroupSelected());
    EXPECT_EQ(bridge->GetUser(), "");
    EXPECT_EQ(bridge->GetAppId(), "");
    EXPECT_EQ(bridge->GetClientKey(), "");
    EXPECT_TRUE(bridge->GetGroups()->empty());
    EXPECT_EQ(oldGroups->size(), 1u);
    EXPECT_EQ(bridge->GetLastCurlCode(), -1);
    EXPECT_EQ(bridge->GetSwversion(), "1944193080");
    EXPECT_EQ(bridge->GetCertificate(), "PEM");
    EXPECT_EQ(bridge->GetSslPort(), "443");
    EXPECT_EQ(bridge->GetMaxNoStreamingSessions(), 2);
    EXPECT_EQ(bridge->GetLastHttpStatusCode(), 404);
}

TEST(BridgeTest, UrlsOfAnOlderBridge)
{
    auto bridge = ready_bridge();
    bridge->SetUser("u1");
    bridge->SetSelectedGroup("3");
    EXPECT_EQ(bridge->GetBaseUrl(), "https://192.168.1.2");
    EXPECT_EQ(bridge->GetApiUrl(false, false), "https://192.168.1.2/api/u1/");
    EXPECT_EQ(bridge->GetApiUrl(true, true), "https://192.168.1.2/api/");
    EXPECT_EQ(bridge->GetUrl(true, true), "https://192.168.1.2/api/");
    EXPECT_EQ(bridge->GetConfigUrl(), "https://192.168.1.2/api/config/");
    EXPECT_EQ(bridge->GetSelectedGroupUrl(), "https://192.168.1.2/api/u1/groups/3");
    EXPECT_EQ(bridge->GetSelectedGroupActionUrl(), "https://192.168.1.2/api/u1/groups/3/action");
    EXPECT_EQ(bridge->GetAuthUrl(), "https://192.168.1.2/auth/v1");
    bridge->SetUser("");
    EXPECT_EQ(bridge->GetApiUrl(false, false), "https://192.168.1.2/api/");
    bridge->SetSslPort("443");
    EXPECT_EQ(bridge->GetBaseUrl(), "https://192.168.1.2:443");
}

TEST(BridgeTest, UrlsOfAVornV2Bridge)
{
    auto bridge = ready_bridge();
    bridge->SetSwversion("1944193080");
    bridge->SetSelectedGroup("0b4f-42");
    EXPECT_EQ(bridge->GetUrl(true, false), "https://192.168.1.2/vorn/v2/resource");
    EXPECT_EQ(bridge->GetUrl(true, true), "https://192.168.1.2/eventstream/vorn/v2");
    EXPECT_EQ(bridge->GetApiUrl(true, false), "https://192.168.1.2/vorn/v2/resource");
    EXPECT_EQ(bridge->GetApiUrl(false, true), "https://192.168.1.2/api/user1/");
    EXPECT_EQ(bridge->GetSelectedGroupUrl(), "https://192.168.1.2/vorn/v2/resource/entertainment_configuration/0b4f-42");
    EXPECT_EQ(bridge->GetSelectedGroupActionUrl(), "");
}

// Addresses come from discovery answers and the bridge file: only an IP
// literal with an optional port is taken as the host, and ids are encoded,
// so that no URL (which carries the application key) points elsewhere.
TEST(BridgeTest, UrlsNeverPointElsewhere)
{
    struct Case {
        const char* address;
        const char* port;
        const char* base;
    };
    const Case cases[] = {
        {"192.168.1.2", "", "https://192.168.1.2"},
        {"192.168.1.2:8443", "", "https://192.168.1.2:8443"},
        {"::1", "", "https://[::1]"},
        {"[::1]:443", "", "https://[::1]:443"},
        {"", "", "https://"},
        {"evil.example", "", "https://"},
        {"1.2.3.4@evil.example", "", "https://"},
        {"1.2.3.4/x?", "", "https://"},
        {"1.2.3.4#frag", "", "https://"},
        {"1.2.3.4:0", "", "https://"},
        {"1.2.3.4:65536", "", "https://"},
        {"1.2.3.4:80:80", "", "https://"},
        {"1.2.3", "", "https://"},
        {"192.168.1.2", "65535", "https://192.168.1.2:65535"},
        {"192.168.1.2", "0", "https://"},
        {"192.168.1.2", "443@evil.example", "https://"},
        {"192.168.1.2:443", "443", "https://"},
    };
    for (const Case& c : cases) {
        auto bridge = ready_bridge();
        bridge->SetHostAndPort(c.address, c.port);
        EXPECT_EQ(bridge->GetBaseUrl(), c.base) << c.address << " " << c.port;
        EXPECT_EQ(bridge->GetAuthUrl(), std::string(c.base) + "/auth/v1") << c.address;
    }

    auto bridge = ready_bridge();
    bridge->SetUser("../config?x=1#");
    bridge->SetSelectedGroup("..");
    EXPECT_EQ(bridge->GetApiUrl(false, false), "https://192.168.1.2/api/..%2Fconfig%3Fx%3D1%23/");
    EXPECT_EQ(bridge->GetSelectedGroupActionUrl(), "https://192.168.1.2/api/..%2Fconfig%3Fx%3D1%23/groups/%2E%2E/action");
    EXPECT_EQ(BridgeAddress::EncodePathSegment("a-b_c.d~9"), "a-b_c.d~9");
    EXPECT_EQ(BridgeAddress::EncodePathSegment("a b/\xc3\xa9"), "a%20b%2F%C3%A9");
}

// The stream goes to the host alone, whatever REST port the address carries.
TEST(BridgeTest, HostOfAnAddressDropsItsPort)
{
    const struct {
        const char* address;
        const char* host;
    } cases[] = {
        {"192.168.1.2", "192.168.1.2"},
        {"192.168.1.2:443", "192.168.1.2"},
        {"127.0.0.1:49863", "127.0.0.1"},
        {"fe80::1", "fe80::1"},
        {"[fe80::1]", "fe80::1"},
        {"[fe80::1]:443", "fe80::1"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BridgeAddress::HostOf(c.address), c.host) << c.address;
    }
}

TEST(BridgeTest, GroupSelectionAndLookup)
{
    Bridge bridge(std::make_shared<BridgeSettings>());
    EXPECT_FALSE(bridge.SelectGroupIfOnlyOne());
    bridge.GetGroups()->push_back(group_with("1", false, ""));
    EXPECT_TRUE(bridge.SelectGroupIfOnlyOne());
    EXPECT_EQ(bridge.GetSelectedGroup(), "1");
    bridge.GetGroups()->push_back(group_with("2", false, ""));
    EXPECT_FALSE(bridge.SelectGroupIfOnlyOne());
    EXPECT_TRUE(bridge.SelectGroup("2"));
    EXPECT_EQ(bridge.GetSelectedGroup(), "2");
    EXPECT_FALSE(bridge.SelectGroup("7"));
    EXPECT_EQ(bridge.GetSelectedGroup(), "2");

    // Duplicate ids: lookups and removal act on the first only.
    auto second1 = group_with("1", false, "second");
    bridge.GetGroups()->push_back(second1);
    EXPECT_EQ(bridge.FindGroup("1")->GetOwner(), "");
    bridge.DeleteGroup("1");
    EXPECT_EQ(bridge.FindGroup("1"), second1);

    // Removing the selected group leaves the selection naming nothing.
    bridge.DeleteGroup("2");
    EXPECT_EQ(bridge.GetSelectedGroup(), "2");
    EXPECT_TRUE(bridge.IsGroupSelected());
    EXPECT_FALSE(bridge.IsSelectedGroupFound());
}

TEST(BridgeTest, SelectedGroupLightsAndProxy)
{
    Bridge bridge(std::make_shared<BridgeSettings>());
    auto none = bridge.GetSelectedGroupLights();
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->empty());
    EXPECT_FALSE(bridge.IsSelectedGroupProxyUnreachable());

    auto group = group_with("1", false, "");
    bridge.GetGroups()->push_back(group);
    bridge.SelectGroup("1");
    bridge.GetSelectedGroupLights()->push_back(std::make_shared<Light>());
    EXPECT_EQ(group->GetLights()->size(), 1u);
    EXPECT_FALSE(bridge.IsSelectedGroupProxyUnreachable());
    GroupProxyNode proxy;
    proxy.isReachable = false;
    group->SetProxyNode(proxy);
    EXPECT_TRUE(bridge.IsSelectedGroupProxyUnreachable());
}

TEST(BridgeTest, GroupsStreamedByOthersAndActiveCount)
{
    Bridge bridge(std::make_shared<BridgeSettings>());
    bridge.SetAppId("me");
    bridge.GetGroups()->push_back(group_with("A", true, "me"));
    bridge.GetGroups()->push_back(group_with("B", true, "other"));
    bridge.GetGroups()->push_back(group_with("C", false, "other"));
    auto others = bridge.GetGroupsStreamedByOthers();
    ASSERT_EQ(others->size(), 1u);
    EXPECT_EQ(others->front(), bridge.GetGroups()->at(1));
    EXPECT_EQ(bridge.GetActiveGroupCount(), 2u);
}

TEST(BridgeTest, FindZoneTakesTheFirstExactId)
{
    Bridge bridge(std::make_shared<BridgeSettings>());
    auto first = std::make_shared<Zone>();
    first->SetId("z");
    auto second = std::make_shared<Zone>();
    second->SetId("z");
    bridge.GetZones()->push_back(first);
    bridge.GetZones()->push_back(second);
    EXPECT_EQ(bridge.FindZone("z"), first);
    EXPECT_EQ(bridge.FindZone("Z"), nullptr);
}

TEST(BridgeTest, NewBridgeJsonForm)
{
    Bridge bridge(std::make_shared<BridgeSettings>());
    bridge.SetIsBusy(true);
    bridge.SetAppId("app");
    bridge.SetLastHttpErrorCode(3);
    EXPECT_EQ(bridge.SerializeToString(),
        "{\n\t\"type\" : \"qirstream.Bridge\",\n\t\"Name\" : \"\",\n\t\"ModelId\" : \"\",\n\t\"Apiversion\" : \"\",\n"
        "\t\"Swversion\" : \"\",\n\t\"Id\" : \"\",\n\t\"IpAddress\" : \"\",\n\t\"SslPort\" : \"\",\n"
        "\t\"IsValidIp\" : false,\n\t\"IsAuthorized\" : false,\n\t\"ClientKey\" : \"\",\n\t\"User\" : \"\",\n"
        "\t\"SelectedGroup\" : \"___NO_SELECTED_GROUP___\",\n\t\"MaxNoStreamingSessions\" : 0,\n"
        "\t\"Certificate\" : \"\",\n\t\"Groups\" : [],\n\t\"Zones\" : []\n}");
    EXPECT_EQ(bridge.SerializeBaseToString().find("Groups"), std::string::npos);
}

TEST(BridgeTest, WrittenAndReadBackGivesAnEqualBridge)
{
    auto bridge = ready_bridge();
    bridge->SetName("Living room");
    bridge->SetSwversion("1944193080");
    bridge->SetSslPort("443");
    bridge->SetMaxNoStreamingSessions(2);
    bridge->SetCertificate("-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
    bridge->SetIsBusy(true);
    bridge->SetIsFactoryNew(true);
    bridge->SetAppId("app-id");
    auto group = bridge->FindGroup("1");
    group->SetName("TV");
    group->AddLight("0", "Left", "LCX", "strip", true, -1, 1, 0.5);
    group->GetPhysicalLights()->push_back(std::make_shared<Light>("l1", Location(), "Lamp", "LCT", "bulb", true, false, 1));
    group->GetScenes()->push_back(std::make_shared<Scene>("s1", "t1", "Bright", "x_r1_d2", "img"));
    auto zone = std::make_shared<Zone>();
    zone->SetId("z1");
    zone->SetArchetype(ZONEARCHETYPE_COMPUTER);
    zone->GetScenes()->push_back(std::make_shared<Scene>("s2", "", "Zone scene", "", ""));
    bridge->GetZones()->push_back(zone);

    const std::string text = bridge->SerializeToString();
    Bridge read(bridge->GetBridgeSettings());
    read.GetGroups()->push_back(std::make_shared<Group>()); // replaced, not appended to
    ASSERT_TRUE(read.DeserializeFromString(text));
    EXPECT_EQ(read.SerializeToString(), text);
    EXPECT_EQ(read.GetName(), "Living room");
    EXPECT_EQ(read.GetCertificate(), bridge->GetCertificate());
    EXPECT_EQ(read.GetAppId(), "user1"); // AppId is the user after reading, whatever IsVornV2 says
    EXPECT_FALSE(read.IsBusy());
    EXPECT_FALSE(read.IsFactoryNew());
    ASSERT_EQ(read.GetGroups()->size(), 1u);
    EXPECT_NE(read.GetGroups()->front(), group);
    EXPECT_EQ(read.GetGroups()->front()->GetLights()->front()->GetName(), "Left");
    ASSERT_EQ(read.GetZones()->size(), 1u);
    EXPECT_EQ(read.FindZone("z1")->GetArchetype(), ZONEARCHETYPE_COMPUTER);
    EXPECT_EQ(read.GetStatus(), BRIDGE_READY);
}

TEST(BridgeTest, MissingMembersOverwriteWithDefaults)
{
    auto bridge = ready_bridge();
    bridge->DeserializeFromString(R"({"type":"qirstream.Bridge","Id":"x"})");
    EXPECT_EQ(bridge->GetId(), "x");
    EXPECT_EQ(bridge->GetIpAddress(), "");
    EXPECT_EQ(bridge->GetSelectedGroup(), "");
    EXPECT_FALSE(bridge->IsAuthorized());
    EXPECT_TRUE(bridge->GetGroups()->empty());

    Bridge other(nullptr);
    ASSERT_TRUE(other.DeserializeBaseFromString(ready_bridge()->SerializeBaseToString()));
    EXPECT_EQ(other.GetUser(), "user1");
    EXPECT_EQ(other.GetAppId(), "user1");
}

TEST(BridgeTest, CloneCopiesListsWhileACopySharesThem)
{
    auto bridge = ready_bridge();
    bridge->GetZones()->push_back(std::make_shared<Zone>());
    auto clone = bridge->Clone();
    EXPECT_EQ(clone->GetBridgeSettings(), bridge->GetBridgeSettings());
    clone->FindGroup("1")->SetName("changed");
    clone->FindGroup("1")->GetLights()->push_back(std::make_shared<Light>());
    clone->DeleteGroup("1");
    EXPECT_NE(std::dynamic_pointer_cast<Zone>(clone->GetZones()->front()), nullptr);
    EXPECT_NE(clone->GetZones()->front(), bridge->GetZones()->front());
    ASSERT_EQ(bridge->GetGroups()->size(), 1u);
    EXPECT_EQ(bridge->FindGroup("1")->GetName(), "");
    EXPECT_TRUE(bridge->FindGroup("1")->GetLights()->empty());

    Bridge copy(*bridge);
    copy.FindGroup("1")->SetName("shared");
    EXPECT_EQ(bridge->FindGroup("1")->GetName(), "shared");
    // A removal sets a new list: whoever holds the old one, the source among them, keeps it whole.
    const GroupListPtr held = copy.GetGroups();
    copy.DeleteGroup("1");
    EXPECT_TRUE(copy.GetGroups()->empty());
    EXPECT_EQ(held->size(), 1u);
    ASSERT_EQ(bridge->GetGroups()->size(), 1u);
}
