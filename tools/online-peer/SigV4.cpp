#include "tools/online-peer/SigV4.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace corvane::peer {

namespace {

std::string Hex(const unsigned char* data, size_t size) {
    static const char* const digits = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

std::string Hmac(const std::string& key, const std::string& data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
         data.size(), out, &size);
    return std::string(reinterpret_cast<char*>(out), size);
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string CanonicalQuery(const std::string& query) {
    if (query.empty())
        return {};
    std::vector<std::string> parts;
    std::stringstream stream(query);
    std::string part;
    while (std::getline(stream, part, '&')) {
        if (part.find('=') == std::string::npos)
            part += "=";
        parts.push_back(part);
    }
    std::sort(parts.begin(), parts.end());
    std::string text;
    for (const std::string& p : parts)
        text += (text.empty() ? "" : "&") + p;
    return text;
}

}  // namespace

std::string Sha256Hex(const std::string& data) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    return Hex(digest, sizeof(digest));
}

bool ParseAuthorization(const std::string& header, SigV4Authorization& authorization) {
    const std::string prefix = "AWS4-HMAC-SHA256 ";
    if (header.compare(0, prefix.size(), prefix) != 0)
        return false;
    std::map<std::string, std::string> fields;
    std::stringstream stream(header.substr(prefix.size()));
    std::string field;
    while (std::getline(stream, field, ',')) {
        field = Trim(field);
        const size_t equals = field.find('=');
        if (equals == std::string::npos)
            return false;
        fields[field.substr(0, equals)] = field.substr(equals + 1);
    }
    std::vector<std::string> scope;
    std::stringstream credential(fields["Credential"]);
    std::string item;
    while (std::getline(credential, item, '/'))
        scope.push_back(item);
    if (scope.size() != 5 || scope[4] != "aws4_request")
        return false;
    authorization.accessKeyId = scope[0];
    authorization.date = scope[1];
    authorization.region = scope[2];
    authorization.service = scope[3];
    authorization.signedHeaders.clear();
    std::stringstream names(fields["SignedHeaders"]);
    while (std::getline(names, item, ';'))
        authorization.signedHeaders.push_back(item);
    authorization.signature = fields["Signature"];
    return !authorization.signedHeaders.empty() && !authorization.signature.empty();
}

std::string ComputeSignature(const SigV4Request& request, const SigV4Authorization& authorization,
                             const std::string& amzDate, const std::string& secretKey) {
    std::string canonical = request.method + "\n" + request.path + "\n" + CanonicalQuery(request.query) + "\n";
    std::string signedList;
    for (const std::string& name : authorization.signedHeaders) {
        std::string value;
        bool found = false;
        for (const auto& [headerName, headerValue] : request.headers) {
            if (Lower(headerName) == name) {
                // Repeated headers are joined with commas, as the signer does.
                value += (found ? "," : "") + Trim(headerValue);
                found = true;
            }
        }
        canonical += name + ":" + value + "\n";
        signedList += (signedList.empty() ? "" : ";") + name;
    }
    canonical += "\n" + signedList + "\n" + request.payloadHash;

    const std::string scope =
        authorization.date + "/" + authorization.region + "/" + authorization.service + "/aws4_request";
    const std::string toSign = "AWS4-HMAC-SHA256\n" + amzDate + "\n" + scope + "\n" + Sha256Hex(canonical);
    const std::string key =
        Hmac(Hmac(Hmac(Hmac("AWS4" + secretKey, authorization.date), authorization.region), authorization.service),
             "aws4_request");
    const std::string signature = Hmac(key, toSign);
    return Hex(reinterpret_cast<const unsigned char*>(signature.data()), signature.size());
}

std::string VerifySignature(const SigV4Request& request, const std::string& authorizationHeader,
                            const std::string& amzDate, const std::string& accessKeyId, const std::string& secretKey) {
    SigV4Authorization authorization;
    if (!ParseAuthorization(authorizationHeader, authorization))
        return "malformed authorization";
    if (authorization.accessKeyId != accessKeyId)
        return "unknown access key";
    if (amzDate.compare(0, 8, authorization.date) != 0)
        return "date outside the scope";
    if (std::find(authorization.signedHeaders.begin(), authorization.signedHeaders.end(), "host") ==
        authorization.signedHeaders.end()) {
        return "host not signed";
    }
    if (ComputeSignature(request, authorization, amzDate, secretKey) != authorization.signature) {
        return "signature does not match";
    }
    return {};
}

}  // namespace corvane::peer
