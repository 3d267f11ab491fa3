#pragma once

#include "Source/Light/IQirMessageHandler.h"
#include "qirstream/model/FeedbackMessage.h"

#include <memory>

namespace Qir {

class QirAPI;

// One feedback listener: the callback runs for messages whose id, request type and feedback
// type are all in the masks (an empty mask accepts everything). Destroying it unregisters it from
// the light API, when that still exists (else the expired entry goes at the next delivery).
class QirMessageHandler : public IQirMessageHandler {
public:
    QirMessageHandler(std::weak_ptr<QirAPI> lightApi, const FeedbackIdMask& ids, const RequestTypeMask& requestTypes,
                      const FeedbackTypeMask& feedbackTypes, FeedbackCallback callback);
    ~QirMessageHandler() override;

    void OnMessage(const qirstream::FeedbackMessage& message) const;

private:
    std::weak_ptr<QirAPI> mLightApi;
    FeedbackIdMask mIds;
    RequestTypeMask mRequestTypes;
    FeedbackTypeMask mFeedbackTypes;
    FeedbackCallback mCallback;
};

}  // namespace Qir
