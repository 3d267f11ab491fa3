// The bridges file: any file content, plain or (first input byte odd) enciphered with a storage
// key, is either loaded or kept aside; what loads saves and loads again to the same document,
// and a damaged file is never overwritten.
#include "qirstream/bridge/BridgeFileStorageAccessor.h"
#include "qirstream/model/AppSettings.h"
#include "qirstream/model/BridgeSettings.h"
#include "qirstream/model/QirStreamData.h"
#include "support/helpers/AES256.h"
#include "support/helpers/Digest.h"
#include "support/log/Log.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

const std::string& Folder()
{
    static const std::string folder = [] {
        // In memory where there is such a folder: every save is flushed to disk.
        std::string pattern = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/corvane-fuzz-bridgefile-XXXXXX"
                                                              : "/tmp/corvane-fuzz-bridgefile-XXXXXX";
        return std::string(::mkdtemp(pattern.data()));
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    support::log::Log::instance.configure_console(0, 0);
    const bool enciphered = (data[0] & 1) != 0;
    std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto settings = std::make_shared<qirstream::AppSettings>();
    if (enciphered) {
        settings->SetStorageEncryptionKey("fuzz");
        // Most inputs should decipher, so that the reader behind the cipher is reached too.
        const std::string key = support::sha256(std::string("QZV_MORTEL_KIPA_fuzz") + '\0', false);
        content = support::AES256::encrypt(key, content);
    }
    const std::string path = Folder() + "/bridge.json";
    ::unlink(path.c_str());
    ::unlink((path + ".bad").c_str());
    {
        std::ofstream(path, std::ios::binary) << content;
    }
    auto bridgeSettings = std::make_shared<qirstream::BridgeSettings>();
    qirstream::BridgeFileStorageAccessor accessor(path, settings, bridgeSettings);
    qirstream::OperationResult loaded = qirstream::OPERATION_FAILED;
    std::shared_ptr<qirstream::QirStreamData> document;
    accessor.Load([&](qirstream::OperationResult result, std::shared_ptr<qirstream::QirStreamData> read) {
        loaded = result;
        document = std::move(read);
    });
    if (!document) {
        std::abort();
    }
    if (loaded == qirstream::OPERATION_FAILED_DAMAGED_DATA_KEPT && ReadAll(path + ".bad") != content) {
        std::abort();  // the damaged file must be kept as it was
    }
    qirstream::OperationResult saved = qirstream::OPERATION_FAILED;
    accessor.Save(document, [&](qirstream::OperationResult result) { saved = result; });
    qirstream::OperationResult again = qirstream::OPERATION_FAILED;
    std::shared_ptr<qirstream::QirStreamData> reread;
    accessor.Load([&](qirstream::OperationResult result, std::shared_ptr<qirstream::QirStreamData> read) {
        again = result;
        reread = std::move(read);
    });
    // What we write always loads again, to the same document.
    if (saved != qirstream::OPERATION_SUCCESS || again != qirstream::OPERATION_SUCCESS ||
        reread->SerializeToString() != document->SerializeToString()) {
        std::abort();
    }
    return 0;
}
