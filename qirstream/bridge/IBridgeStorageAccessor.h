#pragma once

#include "qirstream/model/OperationResult.h"

#include <functional>
#include <memory>

namespace qirstream {

class QirStreamData;

// Loads and saves the list of known bridges; each call reports once, before it returns.
class IBridgeStorageAccessor {
public:
    using LoadCallback = std::function<void(OperationResult, std::shared_ptr<QirStreamData>)>;
    using SaveCallback = std::function<void(OperationResult)>;

    virtual ~IBridgeStorageAccessor() = default;

    virtual void Load(LoadCallback callback) = 0;
    virtual void Save(std::shared_ptr<QirStreamData> data, SaveCallback callback) = 0;
};

} // namespace qirstream
