#pragma once

#include "qirstream/model/Bridge.h"
#include "qirstream/retrieval/LightInfo.h"
#include "qirstream/retrieval/ResourceLimits.h"
#include "support/json/JSONNode.h"

#include <string>

namespace qirstream {

// Reads a version 1 configuration answer into a bridge record: the public
// configuration (type 0), or the whole data store with the entertainment
// groups, their lights, owners, proxy nodes and scenes and the streaming
// capabilities (type 1).
class V1ConfigParser {
public:
    explicit V1ConfigParser(bool activationOverride);

    // True when the body was read and parsed; on false the bridge's
    // IsValidIp and IsAuthorized tell why.
    bool ProcessConfigResponse(const std::string& body, int configurationType, Bridge& bridge);

    const support::JSONNode& GetDocument() const { return Document; }

private:
    bool ParseResponse(const std::string& body, Bridge& bridge);
    bool CheckErrors(int configurationType, Bridge& bridge) const;
    // Bounds the answer's texts and lists as it is read (V1AnswerLimit).
    bool BoundAnswer(int configurationType, Bridge& bridge);
    bool ParseConfig(int configurationType, Bridge& bridge) const;
    void ParseCapabilities(Bridge& bridge) const;

    void ParseGroups(Bridge& bridge) const;
    GroupPtr ParseGroup(const support::JSONNode& member, const Bridge& bridge) const;
    void ParseGroupLocations(const support::JSONNode& member, Group& group) const;
    void ParseGroupOwner(const support::JSONNode& stream, Group& group) const;
    void ParseGroupProxyNode(const support::JSONNode& stream, Group& group, const Bridge& bridge) const;
    void ParseGroupScenes(Group& group) const;
    LightInfo GetLightInfo(const std::string& lightId) const;
    std::string GetOwnerName(const std::string& owner) const;

    bool ActivationOverride;
    ResourceLimits Limits;
    support::JSONNode Document = support::JSONNode::make_object();
};

} // namespace qirstream
