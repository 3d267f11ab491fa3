// corvane-screenshot FILE.png
//
// Saves what the root window of $DISPLAY shows (24-bit true colour) as a PNG picture.
#include <xcb/xcb.h>

#include <QImage>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvane-screenshot FILE.png\n");
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "corvane-screenshot: cannot open the display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint16_t width = screen->width_in_pixels;
    const uint16_t height = screen->height_in_pixels;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        connection, xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, width, height, ~0u),
        nullptr);
    if (reply == nullptr || xcb_get_image_data_length(reply) < width * height * 4) {
        std::fprintf(stderr, "corvane-screenshot: the display gave no 32-bit picture\n");
        std::free(reply);
        xcb_disconnect(connection);
        return 1;
    }
    const QImage image(xcb_get_image_data(reply), width, height, width * 4, QImage::Format_RGB32);
    const bool saved = image.save(QString::fromLocal8Bit(argv[1]), "PNG");
    std::free(reply);
    xcb_disconnect(connection);
    if (!saved) {
        std::fprintf(stderr, "corvane-screenshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
