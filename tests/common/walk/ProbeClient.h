#pragma once

#include "common/walk/ItemTree.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace corvane::test {
class ProgramRig;
}

namespace corvane::test::walk {

// The test's side of the program's item-tree probe (CORVANE_UI_PROBE, a test aid): the folder it
// answers in, inside the rig's scratch folder, and the window as it describes it.
class ProbeClient {
public:
    explicit ProbeClient(ProgramRig& rig) : rig(rig) {}

    std::string Folder() const;
    // Makes the folder and names it to the program; before the program starts.
    void Attach();
    // Asks the probe to describe the windows as they are now; false when it does not answer within
    // 20 s. The answer is Folder()/tree.json.
    bool Ask();
    // The main window as it is now.
    std::optional<ItemTree> Look();
    // Looks until the predicate holds on what the window shows and the window stands still: two
    // looks in a row on which it holds show the same layout (the change's animations have run).
    // Nothing when the predicate does not hold within `timeout`, or the window does not stand still
    // within a few seconds more (a failure then names what moved).
    std::optional<ItemTree> LookUntil(const std::function<bool(const ItemTree&)>& holds,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(20));

private:
    ProgramRig& rig;
    int asked = 0;
};

}  // namespace corvane::test::walk
