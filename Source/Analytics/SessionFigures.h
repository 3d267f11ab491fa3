#pragma once

#include "Source/Analytics/EventArgument.h"

#include <cstdint>
#include <string>

namespace Analytics {

// What a sync session's end reports ("syncing_stop") and the feedback on that session repeats
// ("feedback_games", "feedback_music", "feedback_video"). The events' arguments are made here, so
// that the order of the table's properties is written in one place.
struct SessionFigures {
    uint64_t lengthSeconds = 0;
    double averageFps = 0.0;
    std::string appName;
    std::string appEnvironment;
    // In percent.
    double slowdownRatio = 0.0;

    EventArguments SyncStopArguments(const std::string& reason, const std::string& mode, bool protectedContent) const;
    EventArguments FeedbackArguments(int32_t rating, const std::string& message) const;

private:
    void AppendTo(EventArguments& arguments) const;
};

}  // namespace Analytics
