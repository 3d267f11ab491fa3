#pragma once

#include <string>

namespace support {

// The outcome handed to the completion callback of an asynchronous socket operation.
class SocketError {
public:
    static constexpr int success = 0;
    // A system call failed or the request was invalid.
    static constexpr int failure = -1;
    // The socket was closed while the operation ran.
    static constexpr int closed = -2;

    SocketError(std::string message, int code);

    const std::string& get_message() const;
    void set_message(std::string message);
    int get_code() const;
    void set_code(int code);

private:
    std::string message;
    int code;
};

}  // namespace support
