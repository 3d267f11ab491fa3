#pragma once

#include "support/http/HttpClientRequest.h"
#include "support/http/HttpResponseCallback.h"

namespace support {

// Carries out transfers. `execute` returns at once with a handle; every handle must be given
// back to `cancel` exactly once, which stops a running transfer and frees it.
class IHttpClient {
public:
    virtual ~IHttpClient() = default;
    virtual void* execute(const HttpClientRequest& request, HttpResponseCallback callback) = 0;
    virtual void cancel(void* handle) = 0;
};

}  // namespace support
