#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace support {

// Read-only view of what one HTTP transfer handed back.
class IHttpResponse {
public:
    virtual ~IHttpResponse() = default;
    virtual int get_status_code() const = 0;
    virtual std::string get_body() const = 0;
    virtual size_t get_body_size() const = 0;
    // Never null: an absent header gives an empty text.
    virtual const char* get_header(const char* name) const = 0;
    virtual std::vector<std::string> get_certificates() const = 0;
    virtual std::string get_md5_digest() const = 0;
    virtual int64_t get_downloaded_size() const = 0;
    virtual long get_local_port() const = 0;
    virtual std::unique_ptr<IHttpResponse> clone() const = 0;
};

}  // namespace support
