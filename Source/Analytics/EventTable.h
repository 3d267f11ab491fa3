#pragma once

#include "Source/Analytics/AnalyticsEvent.h"
#include "Source/Analytics/EventArgument.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace Analytics {

// What a builder may ask of the client before it builds its event: refreshing user properties.
class IUserPropertySink {
public:
    virtual ~IUserPropertySink() = default;
    virtual void SetUserPropertyInteger(const char* name, int64_t value) = 0;
    // A refresh named by the event's table row (for example "video_preset" or "bridge"); the
    // client refreshes what it can read.
    virtual void RefreshUserProperties(const std::string& what) = 0;
    virtual void UpdateGroupProperties(int32_t index) = 0;
};

// The usage events, by id (0..97): each builds an event with its "event_type" and the event
// properties read from its arguments, in order; arguments beyond the row are ignored.
class EventTable {
public:
    static constexpr size_t kEventCount = 98;

    // Null for an id outside the table.
    static std::unique_ptr<AnalyticsEvent> Build(size_t id, IUserPropertySink& client, const EventArguments& arguments);
    static const char* EventType(size_t id);
};

}  // namespace Analytics
