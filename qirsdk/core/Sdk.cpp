#include "qirsdk/core/Sdk.h"

#include "support/http/CloudDomains.h"
#include "support/log/Log.h"

#include <mutex>

namespace qirsdk {

namespace {

constexpr int null_argument = -101;

struct ProxySettings {
    std::mutex mutex;
    std::string address;
    int port = 0;
    bool set = false;
};

ProxySettings& proxy() {
    static ProxySettings settings;
    return settings;
}

std::string& discovery_url() {
    static std::string url = std::string("https://discovery.") + support::cloud_domain;
    return url;
}

void log_error(const char* text) {
    support::log::Log::instance << support::log::Component::Core << support::log::Level::Error << text
                                << support::log::endl;
}

}  // namespace

const char* Sdk::get_bridge_discovery_url() {
    return discovery_url().c_str();
}

int Sdk::set_bridge_discovery_url(const char* url) {
    if (url == nullptr) {
        log_error("Sdk: bridge discovery url is null");
        return null_argument;
    }
    discovery_url() = url;
    return 0;
}

int Sdk::set_proxy(const char* address, int port) {
    auto& settings = proxy();
    std::lock_guard<std::mutex> lock(settings.mutex);
    if (address == nullptr) {
        log_error("Sdk: proxy address is null");
        return null_argument;
    }
    settings.address = address;
    settings.port = port;
    settings.set = true;
    return 0;
}

void Sdk::clear_proxy() {
    auto& settings = proxy();
    std::lock_guard<std::mutex> lock(settings.mutex);
    settings.address.clear();
    settings.port = 0;
    settings.set = false;
}

std::string Sdk::get_proxy_address() {
    auto& settings = proxy();
    std::lock_guard<std::mutex> lock(settings.mutex);
    return settings.address;
}

int Sdk::get_proxy_port() {
    auto& settings = proxy();
    std::lock_guard<std::mutex> lock(settings.mutex);
    return settings.port;
}

bool Sdk::is_proxy_set() {
    auto& settings = proxy();
    std::lock_guard<std::mutex> lock(settings.mutex);
    return settings.set;
}

}  // namespace qirsdk
