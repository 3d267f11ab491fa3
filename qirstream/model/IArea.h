#pragma once

#include "qirstream/model/Location.h"
#include "qirstream/model/Serializable.h"

#include <memory>

namespace qirstream {

// A region of entertainment space.
class IArea : public Serializable {
public:
    IArea() = default;
    IArea(const IArea&) = default;
    IArea& operator=(const IArea&) = default;
    ~IArea() override = default;

    virtual std::shared_ptr<IArea> Clone() const = 0;
    virtual bool IsInArea(const Location& location) const = 0;
};

using AreaPtr = std::shared_ptr<IArea>;

} // namespace qirstream
