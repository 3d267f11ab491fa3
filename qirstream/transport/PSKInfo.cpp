#include "qirstream/transport/PSKInfo.h"

#include <algorithm>

namespace qirstream {

PSKInfo::PSKInfo(const char* identityText, const std::vector<std::uint8_t>& key)
    : psk{}
    , identity(identityText)
    , valid(key.size() == KeyLength)
{
    if (valid) {
        std::copy(key.begin(), key.end(), psk);
    }
}

} // namespace qirstream
