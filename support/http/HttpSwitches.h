#pragma once

namespace support {

// Process-wide switches of the HTTP layer. A change is seen by the clients and transfers set up
// after it.
bool is_http2_enabled();
void set_http2_enabled(bool enabled);

bool is_connection_reuse_enabled();
void set_connection_reuse_enabled(bool enabled);

// For tests only: turns TLS verification off in every request sent afterwards.
bool is_ssl_verification_disabled();
void set_ssl_verification_disabled(bool disabled);

}  // namespace support
