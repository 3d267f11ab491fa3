#include "support/http/HttpResponse.h"

#include <cctype>

namespace support {

namespace {

const char empty_text[] = "";

std::string lower_case(const char* name) {
    std::string lowered(name);
    for (char& c : lowered) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lowered;
}

}  // namespace

HttpResponse::HttpResponse(int status_code, const char* body) : _status_code(status_code), _body(body) {}

HttpResponse::HttpResponse(int status_code, const char* body, size_t size)
    : _status_code(status_code), _body(body, size) {}

const char* HttpResponse::get_header(const char* name) const {
    if (name == nullptr) {
        return empty_text;
    }
    auto found = _headers.find(lower_case(name));
    return found == _headers.end() ? empty_text : found->second.c_str();
}

void HttpResponse::set_header(const char* name, const char* value) {
    _headers[lower_case(name)] = value;
}

void HttpResponse::set_certificates(const std::vector<std::string>& certificates) {
    if (&certificates != &_certificates) {
        _certificates = certificates;
    }
}

std::unique_ptr<IHttpResponse> HttpResponse::clone() const {
    auto copy = std::make_unique<HttpResponse>(_status_code, _body.data(), _body.size());
    for (const auto& [name, value] : _headers) {
        copy->set_header(name.c_str(), value.c_str());
    }
    copy->set_certificates(_certificates);
    return copy;
}

}  // namespace support
