#pragma once

#include "Source/Light/BridgeKeyCipher.h"

#include <optional>
#include <string>

namespace Qir {

// The installation's secret for the bridge file: nine random 32-bit words kept as hexadecimal text
// in a file of their own beside bridge.json ("bridge.key", mode 0600, written atomically). Made on
// first use; a bridge file written under another installation's words then loads without keys,
// and the user pairs again. A key file that cannot be read or holds no key is kept aside
// (support::keep_damaged_file) and a new key is made, so that the next pairing is stored; the
// bridge file enciphered with the old key is kept aside with it, so the two can still be read together.
class BridgeKeyStore {
public:
    static constexpr const char* FileName = "bridge.key";

    // The words of `path`, made and stored when the file is missing or damaged (the damaged file is
    // kept aside, and with it `encipheredFile`, the bridge file whose keys it enciphers, when that
    // exists). Nothing when no key can be stored (the caller then cannot encipher).
    static std::optional<BridgeKeyCipher::KeyWords> LoadOrCreate(const std::string& path,
                                                                 const std::string& encipheredFile = {});
    // The key file that belongs to a bridge file: same folder, FileName.
    static std::string KeyPathFor(const std::string& bridgeFilePath);
    // A 14-character text derived from the words (the SDK's storage-key setting), stable for the
    // installation.
    static std::string StorageKeyText(const BridgeKeyCipher::KeyWords& words);
};

}  // namespace Qir
