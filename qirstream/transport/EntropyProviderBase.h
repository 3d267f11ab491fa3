#pragma once

#include <cstddef>

namespace qirstream {

// Source of random bytes for the DTLS random generator.
class EntropyProviderBase {
public:
    virtual ~EntropyProviderBase() = default;

    // Fills up to length bytes; produced receives the count credited as entropy.
    virtual bool GetEntropy(unsigned char* output, std::size_t length, std::size_t* produced) = 0;
};

} // namespace qirstream
