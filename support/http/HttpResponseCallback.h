#pragma once

#include <functional>

#include "support/http/HttpRequestError.h"
#include "support/http/IHttpResponse.h"

namespace support {

// Receives the outcome of a transfer; both references are valid only during the call.
using HttpResponseCallback = std::function<void(const HttpRequestError&, const IHttpResponse&)>;

}  // namespace support
