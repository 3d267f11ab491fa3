// Preloaded into xdg-desktop-portal-wlr by the headless Wayland desktop of the tests.
//
// xdg-desktop-portal-wlr 0.7.0 (Debian 12) starts a screen cast only when the compositor's
// screencopy frames announce a DMA-BUF format besides the shared-memory one: it checks its own
// portal interface version (4) where the screencopy protocol version is meant, so the check holds
// with every compositor. A compositor without a graphics device announces shared memory only and
// the cast ends at once ("unable to receive a valid format from wlr_screencopy").
//
// This wraps the listener of every screencopy frame and, when the compositor announced no
// DMA-BUF format for the frame, announces the frame's shared-memory format as one just before
// "buffer_done". Without a graphics device the portal has no GBM device and the compositor lists
// no DMA-BUF modifiers, so the portal still offers PipeWire shared-memory buffers only: every
// frame remains the compositor's own copy of its output.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE  // RTLD_NEXT
#endif
#include <dlfcn.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <wayland-client-core.h>

// The events of zwlr_screencopy_frame_v1, in the protocol's order.
struct FrameListener {
    void (*buffer)(void*, struct wl_proxy*, uint32_t format, uint32_t width, uint32_t height, uint32_t stride);
    void (*flags)(void*, struct wl_proxy*, uint32_t flags);
    void (*ready)(void*, struct wl_proxy*, uint32_t secondsHigh, uint32_t secondsLow, uint32_t nanoseconds);
    void (*failed)(void*, struct wl_proxy*);
    void (*damage)(void*, struct wl_proxy*, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    void (*linuxDmabuf)(void*, struct wl_proxy*, uint32_t format, uint32_t width, uint32_t height);
    void (*bufferDone)(void*, struct wl_proxy*);
};

// One per listener user (the portal's screen cast): its frames come one after the other.
struct Listener {
    const struct FrameListener* inner;
    void* data;
    uint32_t format;
    uint32_t width;
    uint32_t height;
    int dmabufAnnounced;
};

enum { kListeners = 64 };
static struct Listener listeners[kListeners];

static uint32_t DrmFormatOf(uint32_t shmFormat) {
    // wl_shm numbers its two oldest formats itself; the others are DRM fourcc codes already.
    if (shmFormat == 0) {
        return 0x34325241u;  // ARGB8888, "AR24"
    }
    if (shmFormat == 1) {
        return 0x34325258u;  // XRGB8888, "XR24"
    }
    return shmFormat;
}

static void OnBuffer(void* data, struct wl_proxy* frame, uint32_t format, uint32_t width, uint32_t height,
                     uint32_t stride) {
    struct Listener* listener = data;
    listener->format = DrmFormatOf(format);
    listener->width = width;
    listener->height = height;
    listener->dmabufAnnounced = 0;
    listener->inner->buffer(listener->data, frame, format, width, height, stride);
}

static void OnFlags(void* data, struct wl_proxy* frame, uint32_t flags) {
    struct Listener* listener = data;
    listener->inner->flags(listener->data, frame, flags);
}

static void OnReady(void* data, struct wl_proxy* frame, uint32_t secondsHigh, uint32_t secondsLow,
                    uint32_t nanoseconds) {
    struct Listener* listener = data;
    listener->inner->ready(listener->data, frame, secondsHigh, secondsLow, nanoseconds);
}

static void OnFailed(void* data, struct wl_proxy* frame) {
    struct Listener* listener = data;
    listener->inner->failed(listener->data, frame);
}

static void OnDamage(void* data, struct wl_proxy* frame, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    struct Listener* listener = data;
    listener->inner->damage(listener->data, frame, x, y, width, height);
}

static void OnLinuxDmabuf(void* data, struct wl_proxy* frame, uint32_t format, uint32_t width, uint32_t height) {
    struct Listener* listener = data;
    listener->dmabufAnnounced = 1;
    listener->inner->linuxDmabuf(listener->data, frame, format, width, height);
}

static void OnBufferDone(void* data, struct wl_proxy* frame) {
    struct Listener* listener = data;
    if (!listener->dmabufAnnounced) {
        listener->inner->linuxDmabuf(listener->data, frame, listener->format, listener->width, listener->height);
    }
    listener->inner->bufferDone(listener->data, frame);
}

static const struct FrameListener wrapper = {OnBuffer, OnFlags, OnReady, OnFailed, OnDamage, OnLinuxDmabuf, OnBufferDone};

static struct Listener* ListenerFor(const struct FrameListener* inner, void* data) {
    struct Listener* free = NULL;
    for (size_t i = 0; i < kListeners; ++i) {
        if (listeners[i].inner == inner && listeners[i].data == data) {
            return &listeners[i];
        }
        if (!free && !listeners[i].inner) {
            free = &listeners[i];
        }
    }
    if (free) {
        free->inner = inner;
        free->data = data;
    }
    return free;
}

int wl_proxy_add_listener(struct wl_proxy* proxy, void (**implementation)(void), void* data) {
    static int (*next)(struct wl_proxy*, void (**)(void), void*);
    if (!next) {
        next = (int (*)(struct wl_proxy*, void (**)(void), void*))dlsym(RTLD_NEXT, "wl_proxy_add_listener");
    }
    if (strcmp(wl_proxy_get_class(proxy), "zwlr_screencopy_frame_v1") == 0) {
        struct Listener* listener = ListenerFor((const struct FrameListener*)implementation, data);
        if (listener) {
            return next(proxy, (void (**)(void))&wrapper, listener);
        }
    }
    return next(proxy, implementation, data);
}
