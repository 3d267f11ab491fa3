#include "support/http/HttpRequestError.h"

#include <utility>

namespace support {

HttpRequestError::HttpRequestError(std::string message, ErrorCode code) : message(std::move(message)), code(code) {}

}  // namespace support
