#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bridgesim {

// One request as the API classes see it, apart from the HTTP library.
struct HttpRequestView {
    std::string method;
    std::string path;   // without query
    std::string query;  // raw, without "?"
    std::string body;
    std::function<std::string(const std::string&)> header;  // value of a header, "" when absent

    std::string queryValue(const std::string& name) const;
};

struct HttpReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
};

}  // namespace bridgesim
