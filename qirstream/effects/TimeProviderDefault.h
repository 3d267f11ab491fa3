#pragma once

#include "qirstream/model/ITimeProvider.h"
#include "qirstream/model/TimeManager.h"
#include "support/execution/Provider.h"

#include <memory>

// The process-wide clock of the players: a time manager of its own until the
// streaming facade registers the one its stream advances.
template <>
struct default_object<std::shared_ptr<qirstream::ITimeProvider>, support::detail::DefaultContext> {
    static std::shared_ptr<qirstream::ITimeProvider> get() { return std::make_shared<qirstream::TimeManager>(); }
};
