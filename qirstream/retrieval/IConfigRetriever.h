#pragma once

#include "qirstream/model/OperationResult.h"

#include <functional>
#include <memory>

namespace qirstream {

class Bridge;
class ContactBound;
class FeedbackMessage;

// Reads a bridge's configuration. The version 1 retriever fills the caller's
// record; the version 2 retriever works on a copy and keeps it current.
class IConfigRetriever {
public:
    using ResultCallback = std::function<void(OperationResult, std::shared_ptr<Bridge>)>;
    using FeedbackCallback = std::function<void(const FeedbackMessage&)>;

    virtual ~IConfigRetriever() = default;

    // True when a retrieval was started; its result then arrives once through
    // `resultCallback`, with the record that holds the configuration.
    virtual bool Execute(std::shared_ptr<Bridge> bridge, ResultCallback resultCallback,
                         FeedbackCallback feedbackCallback) = 0;
    virtual void OnFeedbackMessage(const FeedbackMessage& message) = 0;
    // This application is about to end its own streaming session: the bridge's report that the
    // session ended is then no news (nothing took the area over).
    virtual void OnOwnSessionEnding() {}
    // The bound of the requests of the retrieval the next `Execute` starts, a contact made while
    // disconnected (see ContactBound); null: the requests' own time-outs. It belongs to that
    // retrieval: a `Refresh`, made while connected, keeps the requests' own time-outs.
    virtual void SetContactBound(std::shared_ptr<ContactBound> /*bound*/) {}
    // Whether the bridge is kept current through an event stream after the first retrieval.
    virtual bool SupportsEventing() = 0;
    virtual void Refresh(ResultCallback resultCallback) = 0;
};

} // namespace qirstream
