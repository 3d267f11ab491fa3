#pragma once

#include <string>
#include <utility>
#include <vector>

namespace corvane::peer {

// AWS Signature Version 4, as a receiving service recomputes it.
struct SigV4Request {
    std::string method;
    std::string path;                                          // as sent
    std::string query;                                         // raw, without "?"
    std::vector<std::pair<std::string, std::string>> headers;  // as received
    std::string payloadHash;                                   // the x-amz-content-sha256 value (or the body's SHA-256)
};

struct SigV4Authorization {
    std::string accessKeyId;
    std::string date;  // yyyymmdd
    std::string region;
    std::string service;
    std::vector<std::string> signedHeaders;
    std::string signature;
};

bool ParseAuthorization(const std::string& header, SigV4Authorization& authorization);
std::string Sha256Hex(const std::string& data);
// The signature of a request under the authorization's scope and signed headers.
std::string ComputeSignature(const SigV4Request& request, const SigV4Authorization& authorization,
                             const std::string& amzDate, const std::string& secretKey);
// Empty when the request carries a valid signature for the credentials; otherwise why not.
std::string VerifySignature(const SigV4Request& request, const std::string& authorizationHeader,
                            const std::string& amzDate, const std::string& accessKeyId, const std::string& secretKey);

}  // namespace corvane::peer
