// A version 1 answer is bounded as it is read, as the version 2 resources are: names to 32
// characters, other texts to 64, an id over its bound leaves out what it names (an answer whose
// bridge id is too long is refused), and its lists keep at most as many lights, entertainment
// areas, area lamps and scenes as the model keeps of version 2 resources.

#include "common/log/LogSinkCapture.h"
#include "common/text/RepeatedText.h"

#include "qirstream/retrieval/ResourceLimits.h"
#include "qirstream/retrieval/ResourceNameLimit.h"
#include "qirstream/retrieval/ResourceShape.h"
#include "qirstream/retrieval/ResourceTextLimit.h"
#include "qirstream/retrieval/V1ConfigParser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qirstream {
namespace {

using corvane::test::RepeatedText;

const char* const OrdinaryAnswer = R"({
"config": {"name": "Hall bridge", "modelid": "KWZ002", "apiversion": "1.50.0", "swversion": "1950207110",
           "bridgeid": "021234FFFE000001", "whitelist": {"app-key": {"name": "Corvane#desk"}}},
"lights": {"1": {"name": "Left", "modelid": "CVLB03", "state": {"on": true, "bri": 254}}},
"groups": {"3": {"type": "Entertainment", "name": "TV", "locations": {"1": [0.1, 0.2, 0.3]},
                 "stream": {"active": true, "owner": "app-key", "proxymode": "auto", "proxynode": "/lights/1"}}},
"scenes": {"s-a": {"recycle": false, "name": "Evening", "appdata": {"data": "abc_r03_d01"}}}
})";

// The ordinary answer with its first `text` replaced.
std::string AnswerWith(const std::string& text, const std::string& replacement) {
    std::string answer = OrdinaryAnswer;
    answer.replace(answer.find(text), text.size(), replacement);
    return answer;
}

using Reader = std::function<std::string(const Bridge&)>;

std::string GroupText(const Bridge& bridge, const std::function<std::string(const Group&)>& read) {
    const GroupPtr group = bridge.FindGroup("3");
    return group ? read(*group) : "no group";
}

std::string LampText(const Bridge& bridge, const std::function<std::string(const Light&)>& read) {
    return GroupText(bridge, [&](const Group& group) {
        const LightListPtr lights = group.GetLights();
        return lights->empty() ? std::string("no lamp") : read(*lights->front());
    });
}

std::string SceneText(const Bridge& bridge, const std::function<std::string(const Scene&)>& read) {
    return GroupText(bridge, [&](const Group& group) {
        const SceneListPtr scenes = group.GetScenes();
        return scenes->empty() ? std::string("no scene") : read(*scenes->front());
    });
}

struct V1TextCase {
    const char* what;
    std::string answer;
    Reader read;
    std::string expected;
};

TEST(V1ConfigParserBoundsTest, LongTextsAreCutAndLongIdsLeaveOutWhatTheyName) {
    const std::string accents = RepeatedText("\xc3\xa9", 100);
    const std::string longId(ResourceTextLimit::MaxIdBytes + 1, '7');
    const std::string longestId(ResourceTextLimit::MaxIdBytes, '7');
    const std::string cutName = RepeatedText("\xc3\xa9", ResourceNameLimit::MaxCharacters);
    const std::string cutText = RepeatedText("\xc3\xa9", ResourceTextLimit::MaxTextCharacters);
    const Reader bridgeName = [](const Bridge& bridge) { return bridge.GetName(); };
    const Reader bridgeModel = [](const Bridge& bridge) { return bridge.GetModelId(); };
    const Reader bridgeId = [](const Bridge& bridge) { return bridge.GetId(); };
    const Reader groupName = [](const Bridge& bridge) {
        return GroupText(bridge, [](const Group& g) { return g.GetName(); });
    };
    const Reader ownerName = [](const Bridge& bridge) {
        return GroupText(bridge, [](const Group& g) { return g.GetOwnerName(); });
    };
    const Reader proxyName = [](const Bridge& bridge) {
        return GroupText(bridge, [](const Group& g) { return g.GetProxyNode().name; });
    };
    const Reader lampName = [](const Bridge& bridge) {
        return LampText(bridge, [](const Light& l) { return l.GetName(); });
    };
    const Reader lampModel = [](const Bridge& bridge) {
        return LampText(bridge, [](const Light& l) { return l.GetModel(); });
    };
    const Reader sceneName = [](const Bridge& bridge) {
        return SceneText(bridge, [](const Scene& s) { return s.GetName(); });
    };
    const Reader sceneData = [](const Bridge& bridge) {
        return SceneText(bridge, [](const Scene& s) { return s.GetAppData(); });
    };
    const V1TextCase cases[] = {
        {"ordinary names", OrdinaryAnswer, lampName, "Left"},
        {"ordinary scene", OrdinaryAnswer, sceneData, "abc_r03_d01"},
        {"bridge name", AnswerWith("Hall bridge", accents), bridgeName, cutName},
        {"bridge model", AnswerWith("KWZ002", "KWZ002" + std::string(300, 'x')), bridgeModel,
         "KWZ002" + std::string(ResourceTextLimit::MaxTextCharacters - 6, 'x')},
        {"longest bridge id", AnswerWith("021234FFFE000001", longestId), bridgeId, longestId},
        {"area name", AnswerWith("\"TV\"", "\"" + accents + "\""), groupName, cutName},
        {"owner name", AnswerWith("Corvane#desk", accents), ownerName, cutName},
        {"lamp name", AnswerWith("Left", accents), lampName, cutName},
        {"lamp name at the proxy", AnswerWith("Left", accents), proxyName, cutName},
        {"lamp model", AnswerWith("CVLB03", accents), lampModel, cutText},
        {"scene name", AnswerWith("Evening", accents), sceneName, cutName},
        // Cut, the scene still names its area.
        {"scene data", AnswerWith("abc_r03_d01", "abc_r03_d01" + accents), sceneData,
         "abc_r03_d01" + RepeatedText("\xc3\xa9", ResourceTextLimit::MaxTextCharacters - 11)},
        {"area id", AnswerWith("\"3\"", "\"" + longId + "\""), groupName, "no group"},
        {"lamp id in an area", AnswerWith("\"1\": [", "\"" + longId + "\": ["), lampName, "no lamp"},
        {"owner id", AnswerWith("\"owner\": \"app-key\"", "\"owner\": \"" + longId + "\""), groupName, "no group"},
        {"proxy id", AnswerWith("/lights/1\"", "/lights/" + longId + "\""), groupName, "no group"},
        {"scene id", AnswerWith("s-a", longId), sceneName, "no scene"},
    };
    for (const V1TextCase& textCase : cases) {
        Bridge bridge{"", "127.0.0.1", false, std::make_shared<BridgeSettings>()};
        V1ConfigParser parser(false);
        ASSERT_TRUE(parser.ProcessConfigResponse(textCase.answer, 1, bridge)) << textCase.what;
        EXPECT_EQ(textCase.read(bridge), textCase.expected) << textCase.what;
    }
}

TEST(V1ConfigParserBoundsTest, AnAnswerNamingTheBridgeByTooLongAnIdIsRefused) {
    const std::string longId(ResourceTextLimit::MaxIdBytes + 1, '7');
    for (const int type : {0, 1}) {
        Bridge bridge{"", "127.0.0.1", false, std::make_shared<BridgeSettings>()};
        V1ConfigParser parser(false);
        std::string answer = AnswerWith("021234FFFE000001", longId);
        if (type == 0) {
            answer = R"({"name": "Hall bridge", "bridgeid": ")" + longId + R"("})";
        }
        EXPECT_FALSE(parser.ProcessConfigResponse(answer, type, bridge)) << type;
        EXPECT_FALSE(bridge.IsValidIp()) << type;
        EXPECT_EQ(bridge.GetId(), "") << type;
    }
}

// Members "prefix1" .. "prefixN" of `each`, which holds the number as # (at most one).
std::string Members(const std::string& prefix, std::size_t count, const std::string& each) {
    std::string members;
    for (std::size_t index = 1; index <= count; ++index) {
        const std::string number = std::to_string(index);
        std::string member = each;
        if (const std::size_t at = member.find('#'); at != std::string::npos) {
            member.replace(at, 1, number);
        }
        members += (index > 1 ? "," : "") + ("\"" + prefix + number + "\":") + member;
    }
    return members;
}

std::string Area(const std::string& locations, const std::string& proxy) {
    return R"({"type":"Entertainment","locations":{)" + locations +
           R"(},"stream":{"active":false,"owner":"o","proxymode":"auto","proxynode":"/lights/)" + proxy + "\"}}";
}

TEST(V1ConfigParserBoundsTest, ListsKeepAsManyAsTheModelKeeps) {
    const std::size_t lights = ResourceLimits::MaxLights + 88;
    const std::size_t areas = ResourceLimits::MaxEntertainmentConfigurations + 44;
    const std::size_t scenes = ResourceLimits::MaxScenes + 52;
    const std::size_t locations = ResourceShape::MaxAreaEntries + 8;
    // Rooms before the areas do not count against the areas' bound.
    const std::string answer =
        R"({"config":{"name":"Hall bridge"},"lights":{)" + Members("", lights, R"({"name":"L#","modelid":"CVLB03"})") +
        R"(},"groups":{)" + Members("room", 400, R"({"type":"Room"})") + "," + R"("first":)" +
        Area(Members("", locations, "[0,0,0]"), std::to_string(ResourceLimits::MaxLights)) + "," + R"("second":)" +
        Area("", std::to_string(ResourceLimits::MaxLights + 1)) + "," + Members("", areas - 2, Area("", "1")) +
        R"(},"scenes":{)" + Members("s", scenes, R"({"recycle":false,"name":"S#","appdata":{"data":"abc_r01_d01"}})") +
        "}}";
    corvane::test::LogSinkCapture log;
    Bridge bridge{"", "127.0.0.1", false, std::make_shared<BridgeSettings>()};
    V1ConfigParser parser(false);
    ASSERT_TRUE(parser.ProcessConfigResponse(answer, 1, bridge));

    ASSERT_EQ(bridge.GetGroups()->size(), ResourceLimits::MaxEntertainmentConfigurations);
    const GroupPtr first = bridge.FindGroup("first");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->GetLights()->size(), ResourceShape::MaxAreaEntries);
    EXPECT_EQ(first->GetLights()->back()->GetName(), "L" + std::to_string(ResourceShape::MaxAreaEntries));
    // The last light kept and the first left out.
    EXPECT_EQ(first->GetProxyNode().name, "L" + std::to_string(ResourceLimits::MaxLights));
    EXPECT_EQ(bridge.FindGroup("second")->GetProxyNode().name, "");
    EXPECT_EQ(bridge.FindGroup("1")->GetScenes()->size(), ResourceLimits::MaxScenes);

    std::vector<std::string> lines;
    for (const std::string& line : log.all()) {
        if (line.find("left out") != std::string::npos) {
            lines.push_back(line);
        }
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "44 group resources left out: the model keeps at most 256",
                         "88 light resources left out: the model keeps at most 512",
                         "52 scene resources left out: the model keeps at most 2048",
                         "8 group list entries left out: a list keeps at most 32 entries",
                     }));
}

}  // namespace
}  // namespace qirstream
