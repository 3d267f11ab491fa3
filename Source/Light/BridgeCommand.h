#pragma once

#include "support/json/JSONNode.h"

#include <list>
#include <memory>
#include <string>

namespace Qir {

// One REST request waiting for the command sender.
struct BridgeCommand {
    std::string Method;
    std::string Url;
    std::shared_ptr<const support::JSONNode> Body;
};

// The sender's queue, oldest first, with the rule that takes the next request from it.
class BridgeCommandQueue {
public:
    void Push(BridgeCommand command);
    bool Empty() const { return mCommands.empty(); }
    std::size_t Size() const { return mCommands.size(); }
    void Clear() { mCommands.clear(); }

    // Removes the oldest command together with every later one that it can absorb, and returns
    // the merged command. A later command for the same URL and the same method (PUT or DELETE) is
    // merged into it member by member, the newer member winning, so "on" and then "bri" for one
    // group both reach the bridge in one body. Commands for other URLs keep their order; a command
    // for the same URL with another method (or a POST) ends the merging, so requests never pass
    // each other across methods.
    BridgeCommand TakeNext();

    // Merges `newer` into `older`: members of both objects are merged recursively, any other
    // member of `newer` replaces the one of `older` in place or is appended.
    static void MergeMembers(support::JSONNode& older, const support::JSONNode& newer);

private:
    std::list<BridgeCommand> mCommands;
};

}  // namespace Qir
