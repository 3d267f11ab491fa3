#pragma once

#include "qirstream/transport/EntropyProviderBase.h"

namespace qirstream {

// Entropy from the operating system's random device, opened afresh for every request.
class DtlsEntropyProvider : public EntropyProviderBase {
public:
    static constexpr const char* DevicePath = "/dev/urandom";

    DtlsEntropyProvider() = default;
    // For tests: another device or file to read.
    explicit DtlsEntropyProvider(const char* devicePath);

    bool GetEntropy(unsigned char* output, std::size_t length, std::size_t* produced) override;

private:
    const char* devicePath_ = DevicePath;
};

} // namespace qirstream

#include "support/execution/Provider.h"

#include <functional>
#include <memory>

// The process-wide entropy-provider factory makes a DtlsEntropyProvider unless another
// function is registered.
template <>
struct default_object<std::function<std::unique_ptr<qirstream::EntropyProviderBase>()>,
                      support::detail::DefaultContext> {
    static std::function<std::unique_ptr<qirstream::EntropyProviderBase>()> get()
    {
        return [] { return std::make_unique<qirstream::DtlsEntropyProvider>(); };
    }
};
