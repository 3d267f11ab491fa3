#pragma once

#include <cstdint>
#include <memory>

namespace qirstream {

class IBridgeAuthenticator;
class IBridgeSearcher;
class IBridgeStorageAccessor;
class IConfigRetriever;
class IMessageDispatcher;

// Gives the connection flow a fresh helper for each step, and the shared dispatcher and storage.
class IConnectionFlowFactory {
public:
    virtual ~IConnectionFlowFactory() = default;
    virtual std::shared_ptr<IBridgeSearcher> CreateSearcher() = 0;
    virtual std::shared_ptr<IBridgeAuthenticator> CreateAuthenticator() = 0;
    virtual std::shared_ptr<IMessageDispatcher> GetMessageDispatcher() = 0;
    virtual std::shared_ptr<IBridgeStorageAccessor> GetStorageAccessor() = 0;
    // Type 0 is the small configuration, type 1 the full one.
    virtual std::shared_ptr<IConfigRetriever> CreateConfigRetriever(bool activationOverride,
                                                                    std::int32_t configurationType, bool vornV2) = 0;
};

} // namespace qirstream
