#include "Source/Platform/X11KeyRecorder.h"

#include "Source/Platform/X11Connection.h"

#include <xcb/record.h>

#include <cstdlib>
#include <future>

namespace Util {
namespace {

constexpr uint8_t kKeyPress = 2;
constexpr uint8_t kKeyRelease = 3;
constexpr std::size_t kEventSize = 32;
constexpr uint8_t kCategoryFromServer = 0;
constexpr uint8_t kCategoryStartOfData = 4;
constexpr uint8_t kCategoryEndOfData = 5;

template <typename Reply>
struct FreeReply {
    void operator()(Reply* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply<Reply>>;

}  // namespace

X11KeyRecorder::~X11KeyRecorder() {
    Stop();
}

bool X11KeyRecorder::Start(KeyCallback callback) {
    Stop();
    mControl = ConnectToX11(nullptr, nullptr);
    mData = ConnectToX11(nullptr, nullptr);
    const auto fail = [this] {
        Stop();
        return false;
    };
    if (xcb_connection_has_error(mControl) || xcb_connection_has_error(mData)) {
        return fail();
    }
    const xcb_query_extension_reply_t* record = xcb_get_extension_data(mControl, &xcb_record_id);
    if (record == nullptr || !record->present || !ReadKeyboardMapping()) {
        return fail();
    }

    mContext = xcb_generate_id(mControl);
    xcb_record_range_t range{};
    range.device_events.first = kKeyPress;
    range.device_events.last = kKeyRelease;
    xcb_record_client_spec_t clients = XCB_RECORD_CS_ALL_CLIENTS;
    ReplyPtr<xcb_generic_error_t> error(
        xcb_request_check(mControl, xcb_record_create_context_checked(mControl, mContext, 0, 1, 1, &clients, &range)));
    if (error) {
        mContext = 0;
        return fail();
    }

    mCallback = std::move(callback);
    // Enabling blocks the data connection until the context is disabled: it gets its own thread.
    // Recording counts as started once the server confirms it; a disable sent before that would
    // be lost and leave the thread waiting.
    std::promise<bool> started;
    std::future<bool> startedResult = started.get_future();
    xcb_connection_t* data = mData;
    const uint32_t context = mContext;
    mThread =
        std::thread([this, data, context, started = std::move(started)]() mutable { Receive(data, context, started); });
    if (!startedResult.get()) {
        return fail();
    }
    return true;
}

void X11KeyRecorder::Stop() {
    if (mContext != 0 && mControl != nullptr) {
        xcb_record_disable_context(mControl, mContext);
        xcb_flush(mControl);
    }
    if (mThread.joinable()) {
        mThread.join();
    }
    if (mContext != 0 && mControl != nullptr) {
        xcb_record_free_context(mControl, mContext);
        xcb_flush(mControl);
    }
    mContext = 0;
    if (mData != nullptr) {
        xcb_disconnect(mData);
        mData = nullptr;
    }
    if (mControl != nullptr) {
        xcb_disconnect(mControl);
        mControl = nullptr;
    }
    mCallback = nullptr;
}

bool X11KeyRecorder::ReadKeyboardMapping() {
    const xcb_setup_t* setup = xcb_get_setup(mControl);
    mMinKeycode = setup->min_keycode;
    const uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    ReplyPtr<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
        mControl, xcb_get_keyboard_mapping(mControl, setup->min_keycode, count), nullptr));
    if (!mapping) {
        return false;
    }
    mKeysymsPerKeycode = mapping->keysyms_per_keycode;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    mKeysyms.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(mapping.get()));
    return true;
}

std::vector<uint32_t> X11KeyRecorder::KeysymsOf(uint8_t keycode) const {
    std::vector<uint32_t> result;
    if (keycode < mMinKeycode || mKeysymsPerKeycode == 0) {
        return result;
    }
    const std::size_t first = static_cast<std::size_t>(keycode - mMinKeycode) * mKeysymsPerKeycode;
    for (std::size_t i = first; i < first + mKeysymsPerKeycode && i < mKeysyms.size(); ++i) {
        if (mKeysyms[i] != 0) {
            result.push_back(mKeysyms[i]);
        }
    }
    return result;
}

void X11KeyRecorder::Receive(xcb_connection_t* data, uint32_t context, std::promise<bool>& started) {
    const xcb_record_enable_context_cookie_t cookie = xcb_record_enable_context(data, context);
    bool confirmed = false;
    const auto confirm = [&](bool result) {
        if (!confirmed) {
            confirmed = true;
            started.set_value(result);
        }
    };
    for (;;) {
        ReplyPtr<xcb_record_enable_context_reply_t> reply(xcb_record_enable_context_reply(data, cookie, nullptr));
        if (!reply) {
            confirm(false);  // refused, or the connection was lost
            return;
        }
        if (reply->category == kCategoryStartOfData) {
            confirm(true);
        }
        if (reply->category == kCategoryEndOfData) {
            confirm(false);
            return;
        }
        if (reply->category == kCategoryFromServer) {
            HandleEvents(xcb_record_enable_context_data(reply.get()),
                         static_cast<std::size_t>(xcb_record_enable_context_data_length(reply.get())));
        }
    }
}

void X11KeyRecorder::HandleEvents(const uint8_t* events, std::size_t length) {
    for (std::size_t offset = 0; offset + kEventSize <= length; offset += kEventSize) {
        const uint8_t type = events[offset] & 0x7F;
        if (type != kKeyPress && type != kKeyRelease) {
            continue;
        }
        mCallback(type == kKeyPress, KeysymsOf(events[offset + 1]));
    }
}

}  // namespace Util
