#pragma once

#include <cstddef>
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
    // Seconds the transfer may go without a byte (after its connection) before it fails as timed
    // out; 0: no such limit. An answer whose bytes keep coming is cut only by `timeout`.
    int32_t idle_timeout = 0;
    std::unordered_map<std::string, std::string> headers;
    std::string method;
    std::string body;
    File* file = nullptr;
    std::string common_name;
    std::vector<std::string> trusted_certificates;
    bool verify_ssl = true;
    std::function<void(long long, long long, long long, long long)> progress_callback;
    // Called once on the client's worker when the server has answered the TLS handshake: its first
    // TLS record has come in, or a kept TLS connection is taken for the request (its server answered
    // a handshake before). Whether the handshake then verifies plays no part. Never for plain HTTP.
    std::function<void()> handshake_answered_callback;
    std::string download_path;
    bool generate_md5 = false;
    int64_t max_download_size = 0;  // of a download to a file; 0: no limit
    // The most body bytes kept in memory; a longer body ends the transfer as failed. Downloads
    // and event streams (handed over piece by piece) are not held in memory and not limited.
    std::size_t max_body_size = default_max_body_size;
    bool follow_redirects = true;

    // Large enough for the bridge's full state, small enough that no peer can exhaust memory.
    static constexpr std::size_t default_max_body_size = 16 * 1024 * 1024;
};

}  // namespace support
