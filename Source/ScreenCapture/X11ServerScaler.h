#pragma once

#include "Source/Platform/Rect.h"

#include <xcb/render.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ScreenCapture {

// Scales a rectangle of the root window down inside the X server with the RENDER extension, so
// that only the small result has to be read: on a GPU-backed server the scaling runs on the GPU.
// The rectangle is composited through a scaling transform with the bilinear filter into an ARGB
// pixmap of the target size (opaque, bytes B, G, R, A). The 2 x 2 bilinear taps weigh every pixel
// of a target pixel's footprint only while the factor is under 2, so larger factors are first
// halved exactly (a 2 x 2 mean each) until the rest is under 1.9: the area averages stay right.
// Pixmaps and pictures are made once per size.
class X11ServerScaler {
public:
    X11ServerScaler() = default;
    ~X11ServerScaler() = default;
    X11ServerScaler(const X11ServerScaler&) = delete;
    X11ServerScaler& operator=(const X11ServerScaler&) = delete;

    // Prepares scaling on a connection; false with the reason in `reason` when the server cannot.
    bool Attach(xcb_connection_t* connection, std::string& reason);
    // Frees the server objects (when the connection still works) and forgets the connection.
    void Detach();
    bool IsAttached() const { return mConnection != nullptr; }

    // Queues the scaling of `rect` (root coordinates) to targetWidth x targetHeight and answers
    // the pixmap that will hold it, 0 (with the reason) when the objects for these sizes could
    // not be made. The requests are not checked: read the pixmap, then ask `TakeError`.
    std::uint32_t Scale(const Util::TRect<int>& rect, int targetWidth, int targetHeight, std::string& reason);
    // After a reply that followed `Scale`: true (with the reason) when the server refused one of
    // its requests. Other queued events and errors are discarded.
    bool TakeError(std::string& reason);

    // Number of passes for a scaling: the halvings that bring the factor under 1.9, then one.
    static int PassCount(int width, int height, int targetWidth, int targetHeight);

private:
    struct Pass {
        std::uint32_t pixmap = 0;
        std::uint32_t picture = 0;
        int width = 0;
        int height = 0;
        double scaleX = 1.0;  // source pixels per pixel of this pass
        double scaleY = 1.0;
    };

    bool Prepare(const Util::TRect<int>& rect, int targetWidth, int targetHeight, std::string& reason);
    void ReleasePasses();
    // Maps the first pass onto `rect` of the root window.
    xcb_render_transform_t RootTransform(const Util::TRect<int>& rect) const;

    xcb_connection_t* mConnection = nullptr;
    std::uint32_t mRoot = 0;
    std::uint8_t mRenderOpcode = 0;
    std::uint32_t mRootFormat = 0;
    std::uint32_t mArgbFormat = 0;
    std::uint32_t mRootPicture = 0;

    std::vector<Pass> mPasses;  // in drawing order: halvings of the source, then the target
    int mSourceWidth = 0;
    int mSourceHeight = 0;
    int mSourceX = 0;
    int mSourceY = 0;
    bool mPrepared = false;
};

}  // namespace ScreenCapture
