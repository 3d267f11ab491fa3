#include "support/http/HttpSwitches.h"

#include <atomic>

namespace support {

namespace {

std::atomic<bool> http2_enabled{true};
std::atomic<bool> connection_reuse_enabled{true};
std::atomic<bool> ssl_verification_disabled{false};

}  // namespace

bool is_http2_enabled() {
    return http2_enabled;
}
void set_http2_enabled(bool enabled) {
    http2_enabled = enabled;
}

bool is_connection_reuse_enabled() {
    return connection_reuse_enabled;
}
void set_connection_reuse_enabled(bool enabled) {
    connection_reuse_enabled = enabled;
}

bool is_ssl_verification_disabled() {
    return ssl_verification_disabled;
}
void set_ssl_verification_disabled(bool disabled) {
    ssl_verification_disabled = disabled;
}

}  // namespace support
