// A resource's texts are bounded as it is read: an id longer than any bridge's leaves out the
// resource it names itself by, or the list entry that names another by it (never cut, so that it
// cannot become another's id); any other text is cut, never inside a character; resources of
// ordinary texts are kept as they are. Each kind is counted for the log line of its type.

#include "common/log/LogSinkCapture.h"
#include "common/text/RepeatedText.h"

#include "qirstream/retrieval/ResourceLimits.h"
#include "qirstream/retrieval/ResourceTextLimit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qirstream {
namespace {

using corvane::test::RepeatedText;

using support::JSONNode;

const std::string kUuid = "3f6a0c1e-8b2d-4e5f-9a7b-1c2d3e4f5a6b";
const std::string kLongestId(ResourceTextLimit::MaxIdBytes, 'i');
const std::string kLongId = kLongestId + "i";

struct TextCase {
    const char* type;
    std::string resource;
    // What is kept of it; empty when it is left out.
    std::string kept;
};

TEST(ResourceTextLimitTest, LongIdsLeaveOutWhatTheyNameAndOtherLongTextsAreCut) {
    const std::string ordinaryLight =
        R"({"id":")" + kUuid + R"(","id_v1":"/lights/12","type":"light","metadata":{"name":"Desk lamp",)" +
        R"("archetype":"table_shade"},"dynamics":{"status":"none","status_values":["none","dynamic_palette"]}})";
    const std::string ordinaryScene =
        R"({"id":")" + kUuid + R"(","id_v1":"/scenes/AbCdEfGhIjKlMnOp","type":"scene","metadata":{"name":"Calm",)" +
        R"("image":{"rid":")" + kUuid + R"("}},"group":{"rid":")" + kUuid + R"(","rtype":"zone"},"actions":[]})";
    const std::string accents = RepeatedText("\xc3\xa9", 100);
    const std::string zoneOf = R"({"id":"z1","type":"zone","children":[)";
    const std::string sceneOf = R"({"id":"s1","type":"scene","group":{"rid":"z1","rtype":"zone"},"actions":[)";
    const std::string areaOf = R"({"id":"a1","type":"entertainment_configuration","channels":[{"channel_id":0,"members":[)";
    const TextCase cases[] = {
        {"light", ordinaryLight, ordinaryLight},
        {"scene", ordinaryScene, ordinaryScene},
        // At the bound, as long as the longest kept.
        {"light", R"({"id":")" + kLongestId + R"(","type":"light"})", R"({"id":")" + kLongestId + R"(","type":"light"})"},
        {"light", R"({"id":")" + kLongId + R"(","type":"light"})", ""},
        // Left out, its long texts are not counted as cut.
        {"light", R"({"id":"l1","id_v1":"/lights/)" + kLongId + R"(","type":"light","metadata":{"archetype":")" +
                      accents + R"("}})",
         ""},
        {"bridge", R"({"id":"b1","type":"bridge","bridge_id":")" + kLongId + R"("})", ""},
        // A reference outside a list leaves its resource out.
        {"scene", R"({"id":"s1","type":"scene","metadata":{"image":{"rid":")" + kLongId + R"("}}})", ""},
        {"scene", R"({"id":"s1","type":"scene","group":{"rid":")" + kLongId + R"(","rtype":"zone"}})", ""},
        // A reference inside a list leaves its entry out.
        {"zone", zoneOf + R"({"rid":")" + kLongId + R"(","rtype":"light"},{"rid":"l2","rtype":"light"}]})",
         zoneOf + R"({"rid":"l2","rtype":"light"}]})"},
        {"scene", sceneOf + R"({"target":{"rid":")" + kLongId + R"(","rtype":"light"}}]})", sceneOf + "]}"},
        {"entertainment_configuration",
         areaOf + R"({"service":{"rid":")" + kLongId + R"("}},{"service":{"rid":"e2"}}]}]})",
         areaOf + R"({"service":{"rid":"e2"}}]}]})"},
        // Other texts are cut to their characters, a character whole.
        {"light", R"({"id":"l1","type":"light","metadata":{"archetype":")" + accents + R"("}})",
         R"({"id":"l1","type":"light","metadata":{"archetype":")" +
             RepeatedText("\xc3\xa9", ResourceTextLimit::MaxTextCharacters) + R"("}})"},
        {"device", R"({"id":"d1","type":"device","product_data":{"model_id":"CVLB01)" + std::string(30000, 'x') +
                       R"("}})",
         R"({"id":"d1","type":"device","product_data":{"model_id":"CVLB01)" +
             std::string(ResourceTextLimit::MaxTextCharacters - 6, 'x') + R"("}})"},
        {"light", R"({"id":"l1","type":"light","dynamics":{"status_values":[")" + std::string(100, 'v') + R"("]}})",
         R"({"id":"l1","type":"light","dynamics":{"status_values":[")" +
             std::string(ResourceTextLimit::MaxTextCharacters, 'v') + R"("]}})"},
    };
    corvane::test::LogSinkCapture log;
    ResourceLimits limits;
    for (const TextCase& textCase : cases) {
        JSONNode resource = JSONNode::parse(textCase.resource);
        ASSERT_TRUE(resource.is_object()) << textCase.resource;
        const bool kept = limits.Trim(resource, textCase.type);
        EXPECT_EQ(kept, !textCase.kept.empty()) << textCase.resource;
        if (kept) {
            EXPECT_EQ(resource.write(), JSONNode::parse(textCase.kept).write());
        }
    }
    limits.ReportLeftOut();
    std::vector<std::string> lines;
    for (const std::string& line : log.all()) {
        if (line.find("an id is longer") != std::string::npos || line.find("texts cut") != std::string::npos) {
            lines.push_back(line);
        }
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "1 bridge resources left out: an id is longer than 64 bytes",
                         "2 light resources left out: an id is longer than 64 bytes",
                         "2 scene resources left out: an id is longer than 64 bytes",
                         "1 entertainment_configuration list entries left out: an id is longer than 64 bytes",
                         "1 scene list entries left out: an id is longer than 64 bytes",
                         "1 zone list entries left out: an id is longer than 64 bytes",
                         "1 device texts cut: a text keeps at most 64 characters",
                         "2 light texts cut: a text keeps at most 64 characters",
                     }));
}

}  // namespace
}  // namespace qirstream
