#pragma once

namespace qirstream {

class FeedbackMessage;

// Receives every feedback message that reaches the application through the streaming facade.
class IFeedbackHandler {
public:
    virtual ~IFeedbackHandler() = default;
    virtual void OnFeedbackMessage(const FeedbackMessage& message) = 0;
};

} // namespace qirstream
