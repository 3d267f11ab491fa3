#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace Qir {

// Enciphers the application key and the client key of a bridge for bridge.json: the value is
// reordered, packed as 6-bit base64url indices with its length byte, zero-padded to whole AES
// blocks, enciphered with AES-256-CBC and written as unpadded standard Base64. Key and vector
// are built from nine 32-bit words (little-endian): the key from W0 W4 W1 W5 W2 W6 W3 W7, the
// vector from W0^W8 W1^W7 W2^W6 W3^W5. The words are a secret of the installation
// (BridgeKeyStore), never part of the program.
class BridgeKeyCipher {
public:
    using KeyWords = std::array<uint32_t, 9>;

    explicit BridgeKeyCipher(const KeyWords& words);

    // Empty for an empty value, and for one that the format cannot carry (longer than 255
    // characters or outside the base64url alphabet).
    std::string EncipherText(const std::string& value) const;
    // Empty for an empty text and for anything that does not decipher into a well-formed block:
    // bad Base64, a length that is no whole number of blocks, or a length byte that does not sit
    // right after the packed characters with only zero bytes behind it.
    std::string DecipherText(const std::string& stored) const;

    // The reordering step and its inverse (four blocks reversed, the head moved behind them).
    static std::string Reorder(const std::string& value);
    static std::string Restore(const std::string& reordered);

private:
    std::array<unsigned char, 32> mKey{};
    std::array<unsigned char, 16> mVector{};
};

}  // namespace Qir
