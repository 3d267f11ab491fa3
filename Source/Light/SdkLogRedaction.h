#pragma once

#include <string>

namespace Qir {

// SDK warnings may quote request addresses or bodies; keys never reach the application log.
// Masks the secrets of JSON bodies, the bridge user name after "/api/" (8 or more key characters)
// and the value of a "qir-application-key" header (any case, after any run of non-word characters).
std::string RedactSdkLogMessage(const std::string& message);

}  // namespace Qir
