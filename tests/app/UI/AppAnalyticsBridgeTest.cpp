#include "Source/Analytics/AnalyticsClient.h"
#include "Source/Analytics/AnonymousId.h"
#include "Source/Config/DefaultConfiguration.h"
#include "Source/Config/SecureConfiguration.h"
#include "Source/UI/AppAnalyticsProperties.h"
#include "common/app/AppFakes.h"
#include "common/app/TrackerFakes.h"
#include "common/files/ScratchFolder.h"
#include "qirstream/facade/Config.h"
#include "qirstream/facade/QirStream.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeSettings.h"
#include "qirstream/model/Group.h"
#include "qirstream/model/Light.h"

#include <gtest/gtest.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>

namespace {

constexpr const char* kBridgeId = "a1b2c3fffe123456";
constexpr const char* kApplicationKey = "Zk3vQy7-application-key-0123456789";
constexpr const char* kBridgeAddress = "192.168.77.14";

// A light API whose stream has one paired bridge with two entertainment groups.
class BridgeLightApi : public Corvane::test::FakeLightApi {
public:
    explicit BridgeLightApi(Corvane::test::Journal& journal) : FakeLightApi(journal) {
        auto config = std::make_shared<qirstream::Config>("Corvane", "test", "", "en", "US");
        stream = std::make_shared<qirstream::QirStream>(config);
        bridge = std::make_shared<qirstream::Bridge>(kBridgeId, kBridgeAddress, true,
                                                     std::make_shared<qirstream::BridgeSettings>());
        bridge->SetUser(kApplicationKey);
        auto groups = std::make_shared<qirstream::GroupList>();
        for (const char* id : {"group-tv", "group-desk"}) {
            auto group = std::make_shared<qirstream::Group>();
            group->SetId(id);
            group->SetName(std::string(id) + " name");
            qirstream::GroupProxyNode proxy;
            proxy.model = "PROXY-1";
            group->SetProxyNode(proxy);
            auto lights = std::make_shared<qirstream::LightList>();
            lights->push_back(std::make_shared<qirstream::Light>("1", qirstream::Location(-0.5, 0.25), "left", "CVLS02",
                                                                 "", true, true, 1));
            lights->push_back(std::make_shared<qirstream::Light>("2", qirstream::Location(0.5, 0.75), "right", "CVLB03",
                                                                 "", true, true, 1));
            group->SetPhysicalLights(lights);
            groups->push_back(group);
        }
        bridge->SetGroups(groups);
        stream->SetActiveBridgeReference(bridge);
    }
    std::shared_ptr<qirstream::QirStream> GetStream() override { return stream; }

    std::shared_ptr<qirstream::QirStream> stream;
    std::shared_ptr<qirstream::Bridge> bridge;
};

class LightCoreAccess : public corvane::test::FakeCoreAccess {
public:
    std::shared_ptr<Qir::IQirAPI> GetQirAPI() override { return api; }
    std::shared_ptr<Qir::IQirAPI> api;
};

std::string Text(const Analytics::AnalyticsEvent::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return buffer.GetString();
}

class AppAnalyticsBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* previous = std::getenv("XDG_DATA_HOME")) {
            savedDataHome = previous;
        }
        ::setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
        api = std::make_shared<BridgeLightApi>(journal);
        access = std::make_shared<LightCoreAccess>();
        access->api = api;
        properties = std::make_shared<Corvane::AppAnalyticsProperties>(
            access, Corvane::Config::CreateDefaultConfiguration(scratch / "config"),
            Corvane::Config::CreateSecureConfiguration());
        client = std::make_unique<Analytics::AnalyticsClient>(properties->MakeHost(), false, Analytics::AnalyticsIdentity{},
                                                              Analytics::AnalyticsSettings{}, "1.0");
        client->TrackEvent(1);  // takes the device group of the construction
    }
    void TearDown() override {
        client.reset();
        if (savedDataHome.empty()) {
            ::unsetenv("XDG_DATA_HOME");
        } else {
            ::setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1);
        }
    }

    std::string savedDataHome;
    corvane::test::ScratchFolder scratch;
    Corvane::test::Journal journal;
    std::shared_ptr<BridgeLightApi> api;
    std::shared_ptr<LightCoreAccess> access;
    std::shared_ptr<Corvane::AppAnalyticsProperties> properties;
    std::unique_ptr<Analytics::AnalyticsClient> client;
};

}  // namespace

TEST_F(AppAnalyticsBridgeTest, BridgeGoesOutOnlyAnonymisedAndWithoutItsAddress) {
    api->bridge->SetSelectedGroup("group-desk");
    client->RefreshUserProperties("bridge");
    client->RefreshUserProperties("bridge_user");
    const std::string sent = Text(client->PendingUserProperties());
    for (const char* secret : {kBridgeId, "A1B2C3FFFE123456", kApplicationKey, kBridgeAddress}) {
        EXPECT_EQ(sent.find(secret), std::string::npos) << secret << " in " << sent;
    }
    const auto& pending = client->PendingUserProperties();
    EXPECT_EQ(pending["active_bridge_id"].GetString(), Analytics::MakeAnonymousId(kBridgeId));
    EXPECT_EQ(pending["bridge_user"].GetString(), Analytics::MakeAnonymousId(kApplicationKey));
    EXPECT_FALSE(pending.HasMember("bridge_ip"));
    EXPECT_EQ(pending["num_groups"].GetInt64(), 2);
    // The selected group's properties follow the bridge's.
    EXPECT_STREQ(pending["group_id"].GetString(), "group-desk");
    EXPECT_STREQ(pending["group_proxy_model"].GetString(), "PROXY-1");
    EXPECT_EQ(pending["num_lights_group"].GetInt64(), 2);
    EXPECT_EQ(Text(pending["lights_locations_x"]), "[-0.5,0.5]");
    EXPECT_EQ(Text(pending["lights_locations_y"]), "[0.25,0.75]");
    EXPECT_EQ(Text(pending["lights_models"]), R"(["CVLS02","CVLB03"])");
}

TEST_F(AppAnalyticsBridgeTest, GroupByIndexAndTheCasesThatSetNothing) {
    struct Case {
        const char* selectedGroup;
        int32_t index;
        const char* expectedGroup;  // null: no group property is set
    };
    const Case cases[] = {
        {"", 1, "group-desk"},          // by index
        {"group-tv", -1, "group-tv"},   // the bridge's selected group
        {"", -1, nullptr},              // no selected group
        {"group-gone", -1, nullptr},    // selected group not among the groups
        {"group-tv", 2, nullptr},       // index beyond the groups
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.selectedGroup) + " " + std::to_string(c.index));
        api->bridge->SetSelectedGroup(c.selectedGroup);
        client->TrackEvent(1);  // empties the pending set
        client->UpdateGroupProperties(c.index);
        const auto& pending = client->PendingUserProperties();
        if (c.expectedGroup == nullptr) {
            EXPECT_EQ(Text(pending), "{}");
        } else {
            ASSERT_TRUE(pending.HasMember("group_id"));
            EXPECT_STREQ(pending["group_id"].GetString(), c.expectedGroup);
        }
    }
}
