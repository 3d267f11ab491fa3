#include "Source/Light/BridgeCommand.h"

#include <utility>

namespace Qir {
namespace {

bool IsMergeable(const std::string& method) {
    return method == "PUT" || method == "DELETE";
}

}  // namespace

void BridgeCommandQueue::Push(BridgeCommand command) {
    mCommands.push_back(std::move(command));
}

BridgeCommand BridgeCommandQueue::TakeNext() {
    BridgeCommand taken = std::move(mCommands.front());
    mCommands.pop_front();
    if (!IsMergeable(taken.Method)) {
        return taken;
    }
    std::shared_ptr<support::JSONNode> merged;
    for (auto it = mCommands.begin(); it != mCommands.end();) {
        if (it->Url != taken.Url) {
            ++it;
            continue;
        }
        if (it->Method != taken.Method) {
            break;
        }
        if (!merged) {
            merged = std::make_shared<support::JSONNode>(taken.Body ? *taken.Body : support::JSONNode::make_object());
        }
        if (it->Body) {
            MergeMembers(*merged, *it->Body);
        }
        it = mCommands.erase(it);
    }
    if (merged) {
        taken.Body = std::move(merged);
    }
    return taken;
}

void BridgeCommandQueue::MergeMembers(support::JSONNode& older, const support::JSONNode& newer) {
    if (!older.is_object() || !newer.is_object()) {
        const std::string name = older.name();
        older = newer;
        older.set_name(name);
        return;
    }
    for (const support::JSONNode& member : newer) {
        support::JSONNode* existing = older.find(member.name());
        if (existing == nullptr) {
            older.push_back(member);
        } else if (existing->is_object() && member.is_object()) {
            MergeMembers(*existing, member);
        } else {
            *existing = member;
        }
    }
}

}  // namespace Qir
