#include "ProgramAnalyticsPeer.h"

#include "OnlinePeerFixture.h"
#include "common/program/ProgramRig.h"
#include "tools/online-peer/OnlinePeer.h"

namespace corvane::test {

namespace {

constexpr const char* kTestAnalyticsKey = "0123456789abcdef0123456789abcdef";

}  // namespace

std::unique_ptr<corvane::peer::OnlinePeer> StartAnalyticsPeer(ProgramRig& rig) {
    const std::string pki = OnlinePkiDir();
    if (pki.empty()) return nullptr;
    corvane::peer::OnlinePeer::Options options;
    options.certificateFile = pki + "/leaf-localhost.pem";
    options.privateKeyFile = pki + "/leaf-localhost.key";
    auto peer = std::make_unique<corvane::peer::OnlinePeer>(options);
    rig.SetEnv("CORVANE_ANALYTICS_HOST", "localhost:" + std::to_string(peer->HttpsPort()));
    rig.SetEnv("CORVANE_ANALYTICS_API_KEY", kTestAnalyticsKey);
    rig.SetEnv("CORVANE_ANALYTICS_ROOTS", pki + "/root-p256.pem");
    return peer;
}

std::vector<rapidjson::Document> AnalyticsEventsOfType(const corvane::peer::OnlinePeer& peer, const std::string& type) {
    std::vector<rapidjson::Document> found;
    for (const std::string& body : peer.AnalyticsBodies(true)) {
        rapidjson::Document posted;
        posted.Parse(body.c_str());
        if (posted.HasParseError() || !posted.IsObject() || !posted.HasMember("events") ||
            !posted["events"].IsArray()) {
            continue;
        }
        for (const auto& event : posted["events"].GetArray()) {
            if (event.IsObject() && event.HasMember("event_type") && event["event_type"].IsString() &&
                event["event_type"].GetString() == type) {
                rapidjson::Document copy;
                copy.CopyFrom(event, copy.GetAllocator());
                found.push_back(std::move(copy));
            }
        }
    }
    return found;
}

}  // namespace corvane::test
