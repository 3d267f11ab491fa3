#pragma once

#include <string>

namespace support::AES256 {

// AES-256 in a small framed format: one byte holding the number P (0..15) of zero bytes
// appended to reach a whole number of blocks, then the padded plaintext enciphered block by
// block (ECB) with the 32-byte key. The empty plaintext becomes the single byte 0x00.
// The frame carries no integrity check: a wrong key yields bytes of the right length.

// Empty (and an error line in the SDK log) when the key is not 32 bytes long.
std::string encrypt(const std::string& key, const std::string& plaintext);
// Empty (and an error line) on a bad key, a bad length or a bad pad count.
std::string decrypt(const std::string& key, const std::string& ciphertext);

}  // namespace support::AES256
