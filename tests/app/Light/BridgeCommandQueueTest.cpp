#include "Source/Light/BridgeCommand.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace Qir {
namespace {

struct Queued {
    std::string method;
    std::string url;
    std::string body;
};

struct MergeCase {
    const char* name;
    std::vector<Queued> queued;
    std::vector<std::string> sent;  // "METHOD url body", in sending order
};

void PrintTo(const MergeCase& mergeCase, std::ostream* out) {
    *out << mergeCase.name;
}

class BridgeCommandQueueTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(BridgeCommandQueueTest, SendsInOrderAndMergesWaitingBodiesPerUrlAndMethod) {
    BridgeCommandQueue queue;
    for (const auto& command : GetParam().queued) {
        queue.Push({command.method, command.url,
                    std::make_shared<const support::JSONNode>(support::JSONNode::parse(command.body))});
    }
    std::vector<std::string> sent;
    while (!queue.Empty()) {
        const BridgeCommand next = queue.TakeNext();
        sent.push_back(next.Method + " " + next.Url + " " + next.Body->write());
    }
    EXPECT_EQ(sent, GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BridgeCommandQueueTest,
    ::testing::Values(
        MergeCase{"OnThenBriReachTheGroupTogether",
                  {{"PUT", "G", R"({"on":true})"}, {"PUT", "G", R"({"bri":127})"}},
                  {R"(PUT G {"on":true,"bri":127})"}},
        MergeCase{"NewestMemberWinsAtTheOldestPosition",
                  {{"PUT", "A", R"({"dimming":{"brightness":10}})"},
                   {"PUT", "B", R"({"color":{"xy":{"x":0.1,"y":0.2}}})"},
                   {"PUT", "A", R"({"dimming":{"brightness":20}})"},
                   {"PUT", "A", R"({"dimming":{"brightness":30}})"}},
                  {R"(PUT A {"dimming":{"brightness":30}})", R"(PUT B {"color":{"xy":{"x":0.1,"y":0.2}}})"}},
        MergeCase{"NestedObjectsMergeMemberByMember",
                  {{"PUT", "Z", R"({"children":[{"rid":"1","rtype":"light"}]})"},
                   {"PUT", "Z", R"({"metadata":{"name":"TV"}})"},
                   {"PUT", "Z", R"({"metadata":{"archetype":"computer"}})"}},
                  {R"(PUT Z {"children":[{"rid":"1","rtype":"light"}],"metadata":{"name":"TV","archetype":"computer"}})"}},
        MergeCase{"BrightnessThenColourKeepsBoth",
                  {{"PUT", "L", R"({"dimming":{"brightness":50}})"}, {"PUT", "L", R"({"color":{"xy":{"x":0.3,"y":0.3}}})"}},
                  {R"(PUT L {"dimming":{"brightness":50},"color":{"xy":{"x":0.3,"y":0.3}}})"}},
        MergeCase{"AnotherMethodForTheUrlEndsTheMerging",
                  {{"PUT", "A", R"({"on":{"on":true}})"},
                   {"PUT", "B", R"({"on":{"on":true}})"},
                   {"DELETE", "A", R"({})"},
                   {"PUT", "A", R"({"on":{"on":false}})"}},
                  {R"(PUT A {"on":{"on":true}})", R"(PUT B {"on":{"on":true}})", R"(DELETE A {})",
                   R"(PUT A {"on":{"on":false}})"}},
        MergeCase{"PostsAreNeverMerged",
                  {{"POST", "S", R"({"a":1})"}, {"POST", "S", R"({"b":2})"}},
                  {R"(POST S {"a":1})", R"(POST S {"b":2})"}}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Qir
