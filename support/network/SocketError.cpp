#include "support/network/SocketError.h"

#include <utility>

namespace support {

SocketError::SocketError(std::string message, int code) : message(std::move(message)), code(code) {}

const std::string& SocketError::get_message() const {
    return message;
}

void SocketError::set_message(std::string value) {
    message = std::move(value);
}

int SocketError::get_code() const {
    return code;
}

void SocketError::set_code(int value) {
    code = value;
}

}  // namespace support
