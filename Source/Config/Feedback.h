#pragma once

#include "Source/Config/List.h"
#include "Source/Config/Section.h"

namespace Corvane::Config {

// The state of the feedback prompts: per sync mode a counter of sync runs and a shown flag, the
// date of the last form sent and the choice never to be asked again.
class Feedback : public Core::Config::Section {
public:
    Feedback(const std::string& lastFeedbackSentTime, const Core::Config::Field& feedbackSyncSession,
             const Core::Config::Field& feedbackShown, bool dontAskAgain);

    std::unique_ptr<Core::Config::Field> Clone() const override { return std::make_unique<Feedback>(*this); }
    // After a version change the counters and flags start again; the date and the choice survive.
    void FromJson(const Core::Config::JsonDocument& document, const Core::Config::JsonValue& value,
                  const std::string& fileVersion, const std::string& programVersion) override;

    CORVANE_CONFIG_ACCESSORS(std::string, LastFeedbackSentTime)
    CORVANE_CONFIG_ACCESSORS(bool, DontAskAgain)

    using Counters = Core::Config::List<Core::Config::Scalar<unsigned int>>;
    using Flags = Core::Config::List<Core::Config::Scalar<bool>>;
    Counters& GetFeedbackSyncSession() { return GetChildAs<Counters>("FeedbackSyncSession"); }
    const Counters& GetFeedbackSyncSession() const { return GetChildAs<Counters>("FeedbackSyncSession"); }
    Flags& GetFeedbackShown() { return GetChildAs<Flags>("FeedbackShown"); }
    const Flags& GetFeedbackShown() const { return GetChildAs<Flags>("FeedbackShown"); }
};

}  // namespace Corvane::Config
