#pragma once

#include <string>

namespace support {

// Outcome of one HTTP transfer. Every HTTP status (4xx and 5xx included) is SUCCESS at this
// level; callers read the status from the response.
class HttpRequestError {
public:
    enum ErrorCode {
        SUCCESS = 0,
        UNDEFINED = 1,
        CANCELED = 2,
        COULD_NOT_RESOLVE_HOST = 3,
        COULD_NOT_CONNECT = 4,
        TIMEOUT = 5,
        EMPTY_RESPONSE = 6,
        SSL_ERROR = 7,
    };

    HttpRequestError() = default;
    HttpRequestError(std::string message, ErrorCode code);

    const std::string& get_message() const { return message; }
    void set_message(const std::string& text) { message = text; }
    ErrorCode get_code() const { return code; }
    void set_code(ErrorCode value) { code = value; }
    int get_curl_code() const { return curl_code; }
    void set_curl_code(int value) { curl_code = value; }
    // A TIMEOUT that came from the request's idle time-out (no byte for that long), not from its
    // connect or whole time-out.
    bool is_idle_timeout() const { return idle_timeout; }
    void set_idle_timeout(bool value) { idle_timeout = value; }

private:
    std::string message;
    ErrorCode code = SUCCESS;
    int curl_code = 0;
    bool idle_timeout = false;
};

}  // namespace support
