#pragma once

#include "common/walk/ProbeClient.h"

#include <functional>
#include <string>

namespace corvane::test::walk {

// Ticks the terms box of the first start's search page as the user does: once the page stands
// still (a click while it slides in misses the box), a click at the box's centre with `click`
// (window coordinates), and then the box shows its tick (a ticked box is filled white). Empty when
// it did, else what went wrong.
std::string TickTheTerms(ProbeClient& probe, const std::function<void(int x, int y)>& click);

}  // namespace corvane::test::walk
