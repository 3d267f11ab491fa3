#include "Source/ScreenCapture/X11ServerScaler.h"

#include <xcb/render.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace ScreenCapture {
namespace {

constexpr char kFilter[] = "bilinear";
// Bilinear taps at a factor just under 2 drift so slowly against the pixel grid that whole areas
// read only every other pixel (a one-pixel pattern comes out bright or dark); halve before that.
constexpr double kLargestBilinearFactor = 1.9;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_render_fixed_t ToFixed(double value) {
    return static_cast<xcb_render_fixed_t>(std::llround(value * 65536.0));
}

// Maps target pixel centres onto the source: source = scale * target + offset.
xcb_render_transform_t ScalingTransform(double scaleX, double scaleY, int offsetX, int offsetY) {
    xcb_render_transform_t transform{};
    transform.matrix11 = ToFixed(scaleX);
    transform.matrix13 = ToFixed(offsetX);
    transform.matrix22 = ToFixed(scaleY);
    transform.matrix23 = ToFixed(offsetY);
    transform.matrix33 = ToFixed(1.0);
    return transform;
}

std::uint32_t FindVisualFormat(const xcb_render_query_pict_formats_reply_t* formats, xcb_visualid_t visual) {
    for (auto screen = xcb_render_query_pict_formats_screens_iterator(formats); screen.rem;
         xcb_render_pictscreen_next(&screen)) {
        for (auto depth = xcb_render_pictscreen_depths_iterator(screen.data); depth.rem;
             xcb_render_pictdepth_next(&depth)) {
            for (auto it = xcb_render_pictdepth_visuals_iterator(depth.data); it.rem; xcb_render_pictvisual_next(&it)) {
                if (it.data->visual == visual) {
                    return it.data->format;
                }
            }
        }
    }
    return 0;
}

// The 32-bit format whose pixels read as bytes B, G, R, A.
std::uint32_t FindArgbFormat(const xcb_render_query_pict_formats_reply_t* formats) {
    for (auto it = xcb_render_query_pict_formats_formats_iterator(formats); it.rem; xcb_render_pictforminfo_next(&it)) {
        const xcb_render_pictforminfo_t& info = *it.data;
        const xcb_render_directformat_t& direct = info.direct;
        if (info.type == XCB_RENDER_PICT_TYPE_DIRECT && info.depth == 32 && direct.alpha_shift == 24 &&
            direct.alpha_mask == 0xFF && direct.red_shift == 16 && direct.red_mask == 0xFF && direct.green_shift == 8 &&
            direct.green_mask == 0xFF && direct.blue_shift == 0 && direct.blue_mask == 0xFF) {
            return info.id;
        }
    }
    return 0;
}

bool HasPixmapDepth32(xcb_connection_t* connection) {
    for (auto it = xcb_setup_pixmap_formats_iterator(xcb_get_setup(connection)); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == 32) {
            return it.data->bits_per_pixel == 32;
        }
    }
    return false;
}

// True when the request went through; otherwise names it in `reason` and frees the error.
bool Check(xcb_generic_error_t* error, const char* what, std::string& reason) {
    if (!error) {
        return true;
    }
    reason = std::string("the X server refused ") + what + " (error " + std::to_string(error->error_code) + ")";
    std::free(error);
    return false;
}

}  // namespace

int X11ServerScaler::PassCount(int width, int height, int targetWidth, int targetHeight) {
    double factor = std::max(static_cast<double>(width) / targetWidth, static_cast<double>(height) / targetHeight);
    int passes = 1;
    while (factor > kLargestBilinearFactor) {
        factor /= 2.0;
        ++passes;
    }
    return passes;
}

bool X11ServerScaler::Attach(xcb_connection_t* connection, std::string& reason) {
    Detach();
    const xcb_query_extension_reply_t* render = xcb_get_extension_data(connection, &xcb_render_id);
    if (!render || !render->present) {
        reason = "the X server offers no RENDER";
        return false;
    }
    Reply<xcb_render_query_version_reply_t> version(xcb_render_query_version_reply(
        connection, xcb_render_query_version(connection, XCB_RENDER_MAJOR_VERSION, XCB_RENDER_MINOR_VERSION), nullptr));
    // Transforms and filters came with RENDER 0.6, the padding repeat with 0.10.
    if (!version || (version->major_version == 0 && version->minor_version < 10)) {
        reason = "the X server's RENDER has no transforms";
        return false;
    }
    if (!HasPixmapDepth32(connection)) {
        reason = "the X server has no 32-bit pixmaps";
        return false;
    }
    Reply<xcb_render_query_pict_formats_reply_t> formats(
        xcb_render_query_pict_formats_reply(connection, xcb_render_query_pict_formats(connection), nullptr));
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const std::uint32_t rootFormat = formats ? FindVisualFormat(formats.get(), screen->root_visual) : 0;
    const std::uint32_t argbFormat = formats ? FindArgbFormat(formats.get()) : 0;
    if (!rootFormat || !argbFormat) {
        reason = "the X server's RENDER lacks the picture formats";
        return false;
    }

    // The root window with its children as they show on screen.
    const std::uint32_t rootPicture = xcb_generate_id(connection);
    const std::uint32_t subwindowMode = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_render_create_picture_checked(connection, rootPicture, screen->root, rootFormat,
                                                      XCB_RENDER_CP_SUBWINDOW_MODE, &subwindowMode));
    mConnection = connection;
    if (!Check(error, "a picture of the root window", reason)) {
        mConnection = nullptr;
        return false;
    }
    error = xcb_request_check(connection, xcb_render_set_picture_filter_checked(
                                              connection, rootPicture, sizeof(kFilter) - 1, kFilter, 0, nullptr));
    mRootPicture = rootPicture;
    if (!Check(error, "the bilinear filter", reason)) {
        Detach();
        return false;
    }
    mRoot = screen->root;
    mRenderOpcode = render->major_opcode;
    mRootFormat = rootFormat;
    mArgbFormat = argbFormat;
    return true;
}

void X11ServerScaler::Detach() {
    if (mConnection && !xcb_connection_has_error(mConnection)) {
        ReleasePasses();
        if (mRootPicture) {
            xcb_render_free_picture(mConnection, mRootPicture);
        }
        xcb_flush(mConnection);
    }
    mPasses.clear();
    mPrepared = false;
    mRootPicture = 0;
    mConnection = nullptr;
}

void X11ServerScaler::ReleasePasses() {
    for (const Pass& pass : mPasses) {
        if (pass.picture) {
            xcb_render_free_picture(mConnection, pass.picture);
        }
        if (pass.pixmap) {
            xcb_free_pixmap(mConnection, pass.pixmap);
        }
    }
    mPasses.clear();
    mPrepared = false;
}

bool X11ServerScaler::Prepare(const Util::TRect<int>& rect, int targetWidth, int targetHeight, std::string& reason) {
    ReleasePasses();
    const int count = PassCount(rect.Width(), rect.Height(), targetWidth, targetHeight);
    mPasses.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Pass& pass = mPasses[static_cast<std::size_t>(i)];
        // Exact halvings of the source (an odd last row or column left out), then the target.
        const int sourceWidth = i == 0 ? rect.Width() : mPasses[static_cast<std::size_t>(i - 1)].width;
        const int sourceHeight = i == 0 ? rect.Height() : mPasses[static_cast<std::size_t>(i - 1)].height;
        const bool last = i + 1 == count;
        pass.width = last ? targetWidth : sourceWidth / 2;
        pass.height = last ? targetHeight : sourceHeight / 2;
        // The last pass maps the whole source: after halving an odd size the previous pass
        // is half a pixel short, and the padding repeat stands in for it.
        const double halved = static_cast<double>(1 << i);
        pass.scaleX = last ? rect.Width() / halved / targetWidth : 2.0;
        pass.scaleY = last ? rect.Height() / halved / targetHeight : 2.0;
        pass.pixmap = xcb_generate_id(mConnection);
        xcb_generic_error_t* error =
            xcb_request_check(mConnection, xcb_create_pixmap_checked(mConnection, 32, pass.pixmap, mRoot,
                                                                     static_cast<std::uint16_t>(pass.width),
                                                                     static_cast<std::uint16_t>(pass.height)));
        if (!Check(error, "a scaling pixmap", reason)) {
            pass.pixmap = 0;
            return false;
        }
        pass.picture = xcb_generate_id(mConnection);
        // Taps past the edges of a pass (the next one may enlarge it a little, or reach half a
        // pixel beyond an odd halving) repeat its edge pixels instead of reading transparency.
        const std::uint32_t repeat = XCB_RENDER_REPEAT_PAD;
        error = xcb_request_check(mConnection,
                                  xcb_render_create_picture_checked(mConnection, pass.picture, pass.pixmap, mArgbFormat,
                                                                    XCB_RENDER_CP_REPEAT, &repeat));
        if (!Check(error, "a scaling picture", reason)) {
            pass.picture = 0;
            return false;
        }
    }
    // Every pass but the last is the source of the next one.
    for (int i = 0; i + 1 < count; ++i) {
        const Pass& source = mPasses[static_cast<std::size_t>(i)];
        const Pass& next = mPasses[static_cast<std::size_t>(i + 1)];
        const xcb_render_transform_t transform = ScalingTransform(next.scaleX, next.scaleY, 0, 0);
        if (!Check(xcb_request_check(mConnection,
                                     xcb_render_set_picture_transform_checked(mConnection, source.picture, transform)),
                   "the scaling transform", reason) ||
            !Check(xcb_request_check(mConnection,
                                     xcb_render_set_picture_filter_checked(mConnection, source.picture,
                                                                           sizeof(kFilter) - 1, kFilter, 0, nullptr)),
                   "the bilinear filter", reason)) {
            return false;
        }
    }
    if (!Check(xcb_request_check(mConnection, xcb_render_set_picture_transform_checked(mConnection, mRootPicture,
                                                                                       RootTransform(rect))),
               "the scaling transform", reason)) {
        return false;
    }
    mSourceWidth = rect.Width();
    mSourceHeight = rect.Height();
    mSourceX = rect.x1;
    mSourceY = rect.y1;
    mPrepared = true;
    return true;
}

xcb_render_transform_t X11ServerScaler::RootTransform(const Util::TRect<int>& rect) const {
    const Pass& first = mPasses.front();
    return ScalingTransform(first.scaleX, first.scaleY, rect.x1, rect.y1);
}

std::uint32_t X11ServerScaler::Scale(const Util::TRect<int>& rect, int targetWidth, int targetHeight,
                                     std::string& reason) {
    if (!mConnection) {
        reason = "no X server";
        return 0;
    }
    const bool sameSizes = mPrepared && mSourceWidth == rect.Width() && mSourceHeight == rect.Height() &&
                           mPasses.back().width == targetWidth && mPasses.back().height == targetHeight;
    if (!sameSizes) {
        if (!Prepare(rect, targetWidth, targetHeight, reason)) {
            ReleasePasses();
            return 0;
        }
    } else if (mSourceX != rect.x1 || mSourceY != rect.y1) {
        xcb_render_set_picture_transform(mConnection, mRootPicture, RootTransform(rect));
        mSourceX = rect.x1;
        mSourceY = rect.y1;
    }
    std::uint32_t source = mRootPicture;
    for (const Pass& pass : mPasses) {
        xcb_render_composite(mConnection, XCB_RENDER_PICT_OP_SRC, source, XCB_RENDER_PICTURE_NONE, pass.picture, 0, 0,
                             0, 0, 0, 0, static_cast<std::uint16_t>(pass.width),
                             static_cast<std::uint16_t>(pass.height));
        source = pass.picture;
    }
    return mPasses.back().pixmap;
}

bool X11ServerScaler::TakeError(std::string& reason) {
    bool refused = false;
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(mConnection)) {
        if (event->response_type == 0) {
            const auto* error = reinterpret_cast<const xcb_generic_error_t*>(event);
            if (error->major_code == mRenderOpcode && !refused) {
                refused = true;
                reason = "the X server refused to scale (error " + std::to_string(error->error_code) + ")";
            }
        }
        std::free(event);
    }
    if (refused) {
        mPrepared = false;  // made again at the next attempt
    }
    return refused;
}

}  // namespace ScreenCapture
