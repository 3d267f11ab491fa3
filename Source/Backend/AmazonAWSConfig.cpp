#include "Source/Backend/AmazonAWSConfig.h"

#include <cstdlib>
#include <string_view>

namespace Backend {

bool AmazonAWSConfig::SetLoopbackEndpoint(AmazonAWSConfig& config, const std::string& endpoint) {
    constexpr std::string_view kHttp = "http://127.0.0.1:";
    constexpr std::string_view kHttps = "https://127.0.0.1:";
    const std::string_view text(endpoint);
    const bool plain = text.substr(0, kHttp.size()) == kHttp;
    if (!plain && text.substr(0, kHttps.size()) != kHttps)
        return false;
    const std::string_view port = text.substr(plain ? kHttp.size() : kHttps.size());
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    config.scheme = plain ? "http" : "https";
    config.connectTo = "127.0.0.1:" + std::string(port);
    return true;
}

AmazonAWSConfig AmazonAWSConfig::FromEnvironment(bool logging) {
    AmazonAWSConfig config;
    config.logging = logging;
    if (const char* id = std::getenv("CORVANE_S3_ACCESS_KEY_ID"))
        config.accessKeyId = id;
    if (const char* secret = std::getenv("CORVANE_S3_SECRET_ACCESS_KEY"))
        config.secretKey = secret;
    if (const char* endpoint = std::getenv("CORVANE_S3_ENDPOINT"))
        SetLoopbackEndpoint(config, endpoint);
    return config;
}

}  // namespace Backend
