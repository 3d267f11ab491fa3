#pragma once

#include <string>

namespace bridgesim {

// Ids of the version 2 resources, derived from the bridge id and the version 1 key so that they
// stay the same across restarts and resets; and the random texts a bridge hands out.
class ResourceIds {
public:
    explicit ResourceIds(std::string bridgeId);

    std::string uuid(const std::string& kind, const std::string& key) const;

    static std::string randomHex(size_t bytes, bool upperCase);
    static std::string randomUsername();

private:
    std::string bridgeId_;
};

}  // namespace bridgesim
