#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "support/http/File.h"

namespace support {

// Snapshot of a request, handed to a client for one transfer.
struct HttpClientRequest {
    std::string url;
    std::string proxy;
    int32_t proxy_port = 0;
    int32_t connect_timeout = 0;
    int32_t timeout = 0;
    std::unordered_map<std::string, std::string> headers;
    std::string method;
    std::string body;
    File* file = nullptr;
    std::string common_name;
    std::vector<std::string> trusted_certificates;
    bool verify_ssl = true;
    std::function<void(long long, long long, long long, long long)> progress_callback;
    std::string download_path;
    bool generate_md5 = false;
    int64_t max_download_size = 0;  // of a download to a file; 0: no limit
};

}  // namespace support
