#pragma once

#include <string>

namespace qirsdk {

// One discovered bridge. Shared between the methods, the discovery task and the caller through
// shared pointers; not changed once it has been handed on.
class BridgeDiscoveryResult {
public:
    BridgeDiscoveryResult(const std::string& unique_id, const std::string& ip, const std::string& api_version,
                          const std::string& model_id, const std::string& name, const std::string& sw_version,
                          bool factory_new);
    explicit BridgeDiscoveryResult(const std::string& ip);

    // Pointers to the result's own texts, valid while the result lives and the field is kept.
    const char* get_unique_id() const { return unique_id.c_str(); }
    const char* get_ip() const { return ip.c_str(); }
    const char* get_api_version() const { return api_version.c_str(); }
    const char* get_model_id() const { return model_id.c_str(); }
    const char* get_name() const { return name.c_str(); }
    const char* get_sw_version() const { return sw_version.c_str(); }
    bool is_factory_new() const { return factory_new; }

    void set_unique_id(std::string value) { unique_id = std::move(value); }
    void set_ip(std::string value) { ip = std::move(value); }
    void set_api_version(std::string value) { api_version = std::move(value); }
    void set_model_id(std::string value) { model_id = std::move(value); }

private:
    std::string unique_id;
    std::string ip;
    std::string api_version;
    std::string model_id;
    std::string name;
    std::string sw_version;
    bool factory_new = false;
};

}  // namespace qirsdk
