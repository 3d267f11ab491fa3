#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/http/IHttpResponse.h"

namespace support {

// Result record of one transfer. Header names are stored lower-cased.
class HttpResponse : public IHttpResponse {
public:
    HttpResponse() = default;
    HttpResponse(int status_code, const char* body);
    HttpResponse(int status_code, const char* body, size_t size);
    HttpResponse(const HttpResponse&) = default;
    HttpResponse& operator=(const HttpResponse&) = default;

    int get_status_code() const override { return _status_code; }
    std::string get_body() const override { return _body; }
    size_t get_body_size() const override { return _body.size(); }
    const char* get_header(const char* name) const override;
    std::vector<std::string> get_certificates() const override { return _certificates; }
    std::string get_md5_digest() const override { return _md5_digest; }
    int64_t get_downloaded_size() const override { return _downloaded_size; }
    long get_local_port() const override { return _local_port; }
    std::unique_ptr<IHttpResponse> clone() const override;

    void set_status_code(int status_code) { _status_code = status_code; }
    void set_body(const std::string& body) { _body = body; }
    void set_body(std::string&& body) { _body = std::move(body); }
    void set_body(const char* body) { _body = body; }
    void set_header(const char* name, const char* value);
    void set_certificates(const std::vector<std::string>& certificates);
    void set_md5_digest(const std::string& digest) { _md5_digest = digest; }
    void set_downloaded_size(int64_t size) { _downloaded_size = size; }
    void set_local_port(long port) { _local_port = port; }

private:
    int32_t _status_code = 0;
    std::string _body;
    std::map<std::string, std::string> _headers;
    std::vector<std::string> _certificates;
    std::string _md5_digest;
    int64_t _downloaded_size = 0;
    long _local_port = 0;
};

}  // namespace support
