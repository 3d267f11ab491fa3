#pragma once

#include "qirstream/model/Bridge.h"
#include "qirstream/model/FeedbackMessage.h"

#include <memory>
#include <string>

namespace qirstream {

// What the version 2 resource handlers need of the retriever that runs them:
// the bridge copy they update, the two ways of reporting a change, and the
// owner-name lookup.
class IResourceHandlerHost {
public:
    virtual ~IResourceHandlerHost() = default;

    virtual std::shared_ptr<Bridge> GetBridge() const = 0;
    // Set once the first retrieval has completed; most change reports wait for it.
    virtual bool IsFeedbackEnabled() const = 0;
    // Reports on the calling thread: at once, or, while a message of the event stream is being
    // applied, once when the whole message is.
    virtual void SendFeedback(FeedbackMessage::Id feedbackId) = 0;
    // Reports once after a quiet period, merging repeated ids.
    virtual void QueueFeedback(FeedbackMessage::Id feedbackId) = 0;
    // The registered name of an application, empty when not (yet) known.
    virtual std::string GetOwnerName(const std::string& applicationId, const std::string& groupId) = 0;
};

} // namespace qirstream
