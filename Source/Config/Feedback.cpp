#include "Source/Config/Feedback.h"

#include "Source/Config/LoadReport.h"

namespace Corvane::Config {

using namespace Core::Config;

Feedback::Feedback(const std::string& lastFeedbackSentTime, const Field& feedbackSyncSession,
                   const Field& feedbackShown, bool dontAskAgain) {
    AddScalar<std::string>("LastFeedbackSentTime", lastFeedbackSentTime);
    AddClone("FeedbackSyncSession", feedbackSyncSession);
    AddClone("FeedbackShown", feedbackShown);
    AddScalar<bool>("DontAskAgain", dontAskAgain);
}

void Feedback::FromJson(const JsonDocument& document, const JsonValue& value, const std::string& fileVersion,
                        const std::string& programVersion) {
    Section::FromJson(document, value, fileVersion, programVersion);
    if (!VersionDiffers(fileVersion, programVersion)) {
        return;
    }
    const std::string lastSent = GetLastFeedbackSentTime();
    const bool dontAskAgain = GetDontAskAgain();
    LoadReport::Note("written by version " + fileVersion + ", feedback counters start again");
    Reset();
    SetLastFeedbackSentTime(lastSent);
    SetDontAskAgain(dontAskAgain);
}

}  // namespace Corvane::Config
