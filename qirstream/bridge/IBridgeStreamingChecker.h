#pragma once

#include <functional>
#include <memory>

namespace qirstream {

class Bridge;
class FeedbackMessage;

// Checks whether a monitored bridge still answers this application; every finding leaves as a
// feedback message.
class IBridgeStreamingChecker {
public:
    virtual ~IBridgeStreamingChecker() = default;

    virtual void Check(std::shared_ptr<Bridge> bridge) = 0;
    virtual void SetFeedbackMessageCallback(const std::function<void(const FeedbackMessage&)>& callback) = 0;
    // False only while a check runs.
    virtual bool ReportConnectionLost(std::shared_ptr<Bridge> bridge) = 0;
    // Called after each check that the bridge answered while it was connected (a check that finds
    // nothing to report).
    virtual void SetCheckAnsweredCallback(const std::function<void()>& /*callback*/) {}
};

} // namespace qirstream
