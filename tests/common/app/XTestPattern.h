#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace corvane::test {

// Paints rectangles on an X server through an override-redirect window that covers the whole
// screen (no window manager needed). The picture stays while the object lives.
class XTestPattern {
public:
    struct Fill {
        int x, y, width, height;
        std::uint32_t rgb;  // 0xRRGGBB
    };

    explicit XTestPattern(const std::string& displayName);
    ~XTestPattern();
    XTestPattern(const XTestPattern&) = delete;
    XTestPattern& operator=(const XTestPattern&) = delete;

    bool ok() const { return mWindow != 0; }
    // Raises the window over all others, paints the rectangles and waits until the server has
    // drawn them.
    void paint(const std::vector<Fill>& fills);

private:
    xcb_connection_t* mConnection = nullptr;
    std::uint32_t mWindow = 0;
    std::uint32_t gc_ = 0;
};

}  // namespace corvane::test
