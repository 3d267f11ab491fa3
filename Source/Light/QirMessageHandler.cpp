#include "Source/Light/QirMessageHandler.h"

#include "Source/Light/QirAPI.h"

#include <utility>

namespace Qir {

QirMessageHandler::QirMessageHandler(std::weak_ptr<QirAPI> api, const FeedbackIdMask& idMask,
                                     const RequestTypeMask& requestTypeMask, const FeedbackTypeMask& feedbackTypeMask,
                                     FeedbackCallback onMessage)
    : mLightApi(std::move(api)),
      mIds(idMask),
      mRequestTypes(requestTypeMask),
      mFeedbackTypes(feedbackTypeMask),
      mCallback(std::move(onMessage)) {}

QirMessageHandler::~QirMessageHandler() {
    if (const auto api = mLightApi.lock()) {
        api->RemoveFeedbackListener(this);
    }
}

void QirMessageHandler::OnMessage(const qirstream::FeedbackMessage& message) const {
    const auto id = static_cast<std::size_t>(message.GetId());
    if (mIds.any() && (id >= mIds.size() || !mIds.test(id))) {
        return;
    }
    const auto requestType = static_cast<std::size_t>(message.GetRequestType());
    if (mRequestTypes.any() && (requestType >= mRequestTypes.size() || !mRequestTypes.test(requestType))) {
        return;
    }
    const auto feedbackType = static_cast<std::size_t>(message.GetFeedbackType());
    if (mFeedbackTypes.any() && (feedbackType >= mFeedbackTypes.size() || !mFeedbackTypes.test(feedbackType))) {
        return;
    }
    mCallback(message);
}

}  // namespace Qir
