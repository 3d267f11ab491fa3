#pragma once

#include "common/wayland/HeadlessWaylandDesktop.h"

#include <unistd.h>

#include <string>

namespace corvane::test {

inline std::string ScreencopyShim() {
    return std::string(CORVANE_BINARY_DIR) + "/lib/libcorvane_screencopy_format_shim.so";
}

// Why the headless Wayland desktop cannot run here ("" when it can): scripts/deps.sh installs its
// parts, so only a machine set up without them skips.
inline std::string WaylandDesktopSkipReason() {
    std::string missing;
    for (const auto& part : HeadlessWaylandDesktop::MissingParts()) {
        missing += (missing.empty() ? "" : ", ") + part;
    }
    if (::access(ScreencopyShim().c_str(), R_OK) != 0) {
        // Built only where the Wayland client headers were there.
        missing += (missing.empty() ? "" : ", ") + std::string("libwayland-dev at build time");
    }
    return missing.empty() ? std::string()
                           : "the headless Wayland desktop needs " + missing + " (installed by scripts/deps.sh)";
}

// The desktop's options with the build's picture client.
inline HeadlessWaylandDesktop::Options WaylandDesktopOptions(int width, int height, std::uint32_t left,
                                                             std::uint32_t right) {
    HeadlessWaylandDesktop::Options options;
    options.width = width;
    options.height = height;
    options.left = left;
    options.right = right;
    options.pictureProgram = std::string(CORVANE_BINARY_DIR) + "/bin/corvane-wayland-picture";
    options.screencopyShim = ScreencopyShim();
    return options;
}

}  // namespace corvane::test
