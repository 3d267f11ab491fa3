#pragma once

#include <rapidjson/document.h>

#include <memory>
#include <string>
#include <vector>

namespace corvane::peer {
class OnlinePeer;
}

namespace corvane::test {

class ProgramRig;

// An analytics peer on loopback in the rig's network namespace, with the program pointed at it
// (call before the program starts); null when the test PKI could not be made.
std::unique_ptr<corvane::peer::OnlinePeer> StartAnalyticsPeer(ProgramRig& rig);

// Every event of the type that the analytics peer accepted, oldest first, each a copy of the whole
// event object ("event_type", "event_properties", "user_properties", ...).
std::vector<rapidjson::Document> AnalyticsEventsOfType(const corvane::peer::OnlinePeer& peer, const std::string& type);

}  // namespace corvane::test
