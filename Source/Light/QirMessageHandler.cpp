#include "Source/Light/QirMessageHandler.h"

#include "Source/Light/QirAPI.h"

#include <utility>

namespace Qir {

QirMessageHandler::QirMessageHandler(std::weak_ptr<QirAPI> api, const FeedbackIdMask& idMask,
                                     const RequestTypeMask& requestTypeMask, const FeedbackTypeMask& feedbackTypeMask,
                                     FeedbackCallback onMessage)
    : lightApi(std::move(api)),
      ids(idMask),
      requestTypes(requestTypeMask),
      feedbackTypes(feedbackTypeMask),
      callback(std::move(onMessage)) {}

QirMessageHandler::~QirMessageHandler() {
    if (const auto api = lightApi.lock()) {
        api->RemoveFeedbackListener(this);
    }
}

void QirMessageHandler::OnMessage(const qirstream::FeedbackMessage& message) const {
    const auto id = static_cast<std::size_t>(message.GetId());
    if (ids.any() && (id >= ids.size() || !ids.test(id))) {
        return;
    }
    const auto requestType = static_cast<std::size_t>(message.GetRequestType());
    if (requestTypes.any() && (requestType >= requestTypes.size() || !requestTypes.test(requestType))) {
        return;
    }
    const auto feedbackType = static_cast<std::size_t>(message.GetFeedbackType());
    if (feedbackTypes.any() && (feedbackType >= feedbackTypes.size() || !feedbackTypes.test(feedbackType))) {
        return;
    }
    callback(message);
}

}  // namespace Qir
