#include "common/walk/ProbeClient.h"

#include "common/program/ProgramRig.h"
#include "common/qt/EventLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace corvane::test::walk {

using namespace std::chrono_literals;

std::string ProbeClient::Folder() const {
    return rig.scratch / "probe";
}

void ProbeClient::Attach() {
    std::filesystem::create_directories(Folder());
    rig.SetEnv("CORVANE_UI_PROBE", Folder());
}

bool ProbeClient::Ask() {
    const std::string sequence = std::to_string(++asked);
    ScratchFolder::write(Folder() + "/request.part", sequence);
    std::filesystem::rename(Folder() + "/request.part", Folder() + "/request");
    return rig.WaitUntil([&] { return ScratchFolder::read(Folder() + "/done") == sequence; }, 20s);
}

std::optional<ItemTree> ProbeClient::Look() {
    if (!Ask())
        return std::nullopt;
    return ParseTree(Folder());
}

std::optional<ItemTree> ProbeClient::LookUntil(const std::function<bool(const ItemTree&)>& holds,
                                               std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    // The last look on which the predicate held.
    std::optional<ItemTree> holding;
    std::string moved;
    while (std::chrono::steady_clock::now() < end) {
        auto tree = Look();
        if (!tree || !holds(*tree)) {
            holding.reset();
            TestQt::RunEventsUntil([] { return false; }, 150ms);
            continue;
        }
        if (holding && holding->Layout() == tree->Layout())
            return tree;
        if (holding) {
            moved = FirstMove(*holding, *tree);
        } else {
            // The change's animations get their time beyond the wait for the change itself.
            end = std::max(end, std::chrono::steady_clock::now() + 10s);
        }
        holding = std::move(tree);
    }
    if (holding)
        ADD_FAILURE() << "the window did not stand still: " << moved;
    return std::nullopt;
}

}  // namespace corvane::test::walk
