// The process-wide queue on which the plug-in runs work that must not happen inside a host call
// (notifications and configuration-change requests). Blocks run one after another, in the order
// posted, on one worker that starts with the first block and ends when the plug-in is unloaded.
#pragma once

#include <functional>

namespace Sonvale {

void PostToGlobalQueue(std::function<void()> block);

} // namespace Sonvale
