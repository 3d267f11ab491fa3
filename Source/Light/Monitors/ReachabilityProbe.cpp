#include "Source/Light/Monitors/ReachabilityProbe.h"

#include <curl/curl.h>

#include <utility>

namespace Qir {

ReachabilityProbe::ReachabilityProbe(Target probeTarget) : mTarget(std::move(probeTarget)) {}

ReachabilityProbe::Result ReachabilityProbe::Check(const std::string& interfaceName,
                                                   std::chrono::milliseconds limit) const {
    CURL* handle = curl_easy_init();
    if (handle == nullptr) {
        return Result::Failed;
    }
    const std::string url = "https://" + mTarget.host + ":" + std::to_string(mTarget.port) + "/";
    curl_slist* resolve = nullptr;
    if (!mTarget.resolveTo.empty()) {
        resolve = curl_slist_append(
            nullptr, (mTarget.host + ":" + std::to_string(mTarget.port) + ":" + mTarget.resolveTo).c_str());
        curl_easy_setopt(handle, CURLOPT_RESOLVE, resolve);
    }
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limit.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string boundInterface = "if!" + interfaceName;
    if (!interfaceName.empty()) {
        curl_easy_setopt(handle, CURLOPT_INTERFACE, boundInterface.c_str());
    }
    if (!mTarget.caFile.empty()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, mTarget.caFile.c_str());
    }
    const CURLcode code = curl_easy_perform(handle);
    curl_easy_cleanup(handle);
    curl_slist_free_all(resolve);
    if (code == CURLE_OK) {
        return Result::Reached;
    }
    return code == CURLE_OPERATION_TIMEDOUT ? Result::TimedOut : Result::Failed;
}

}  // namespace Qir
