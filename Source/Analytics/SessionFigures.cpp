#include "Source/Analytics/SessionFigures.h"

namespace Analytics {

void SessionFigures::AppendTo(EventArguments& arguments) const {
    arguments.insert(arguments.end(), {lengthSeconds, averageFps, appName, appEnvironment, slowdownRatio});
}

EventArguments SessionFigures::SyncStopArguments(const std::string& reason, const std::string& mode,
                                                 bool protectedContent) const {
    EventArguments arguments{reason};
    AppendTo(arguments);
    arguments.insert(arguments.end(), {mode, protectedContent});
    return arguments;
}

EventArguments SessionFigures::FeedbackArguments(int32_t rating, const std::string& message) const {
    EventArguments arguments{rating, message};
    AppendTo(arguments);
    return arguments;
}

}  // namespace Analytics
