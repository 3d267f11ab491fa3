#pragma once

#include <string>

namespace Backend {

// What the S3 backend needs. The credentials come from the environment or the settings, never
// from the program itself, and are never logged.
struct AmazonAWSConfig {
    bool hiddenCredentials = false;  // no hidden form exists in this program; kept false
    bool logging = false;
    std::string bucket = "rezozivuzaduz";
    std::string region = "us-east-1";
    std::string accessKeyId;
    std::string secretKey;
    // Where the requests go instead of the bucket's own host ("host:port"), for tests; empty in use.
    std::string connectTo;
    // "https" in use; tests may talk plain "http" to a loopback peer.
    std::string scheme = "https";

    // The defaults with the credentials of CORVANE_S3_ACCESS_KEY_ID and CORVANE_S3_SECRET_ACCESS_KEY,
    // and the loopback endpoint of CORVANE_S3_ENDPOINT when it names one.
    static AmazonAWSConfig FromEnvironment(bool logging);
    // Sends the uploads to "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT" (a test peer on
    // this computer); any other endpoint is ignored (false), so crash reports never travel in the
    // clear over a network.
    static bool SetLoopbackEndpoint(AmazonAWSConfig& config, const std::string& endpoint);
};

}  // namespace Backend
