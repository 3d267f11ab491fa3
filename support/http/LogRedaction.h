#pragma once

#include <string>

namespace support {

// Secrets never reach the log: these mask them in texts that HTTP log lines carry.

// Masks the first path segment after "/api/" in any case, extra slashes skipped (the bridge user
// name, i.e. the application key) unless it is one of the public roots ("config", "nouser"), and
// the values of query parameters whose names mark a secret (key, token, password, secret, user
// name).
std::string redact_url(const std::string& url);

// Masks the string values of JSON members whose names mark a secret, such as "username",
// "clientkey", "access_token", "password" or a group stream's "owner", and the member names of
// the application list ("whitelist"), which are application keys.
std::string redact_body(const std::string& body);

// The mask that replaces a secret.
inline constexpr const char* redaction_mask = "***";

}  // namespace support
