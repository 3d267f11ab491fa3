#include "Source/Backend/AmazonAWSConfig.h"

#include <cstdlib>

namespace Backend {

AmazonAWSConfig AmazonAWSConfig::FromEnvironment(bool logging) {
    AmazonAWSConfig config;
    config.logging = logging;
    if (const char* id = std::getenv("CORVANE_S3_ACCESS_KEY_ID")) config.accessKeyId = id;
    if (const char* secret = std::getenv("CORVANE_S3_SECRET_ACCESS_KEY")) config.secretKey = secret;
    return config;
}

}  // namespace Backend
