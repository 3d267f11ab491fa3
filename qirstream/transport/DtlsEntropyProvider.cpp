#include "qirstream/transport/DtlsEntropyProvider.h"

#include <cstdio>

namespace qirstream {

DtlsEntropyProvider::DtlsEntropyProvider(const char* devicePath)
    : devicePath_(devicePath)
{
}

bool DtlsEntropyProvider::GetEntropy(unsigned char* output, std::size_t length, std::size_t* produced)
{
    *produced = 0;
    std::FILE* device = std::fopen(devicePath_, "rb");
    if (device == nullptr) {
        return false;
    }
    const std::size_t count = std::fread(output, 1, length, device);
    std::fclose(device);
    if (count == length) {
        *produced = length;
    }
    // A short read reports success with nothing credited.
    return true;
}

} // namespace qirstream
