#pragma once

#include <string>

namespace support {

// An HTTP request as seen from outside its owner (the monitor's observers, for instance).
class IHttpRequest {
public:
    virtual void cancel() = 0;
    virtual ~IHttpRequest() = default;
    virtual std::string get_header(const std::string& name) const = 0;
    virtual std::string get_url() const = 0;
    virtual void set_url(const std::string& url) = 0;
    virtual std::string get_method() const = 0;
    virtual std::string get_body() const = 0;
    virtual void set_flag(bool flag) = 0;
    virtual bool get_flag() const = 0;
};

}  // namespace support
