#pragma once

#include "qirstream/retrieval/IResourceHandlerHost.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qirstream::test {

// A retriever stand-in for the resource handlers: holds the bridge copy and
// records every report, marking whether it was sent at once or queued.
class RecordingHandlerHost : public IResourceHandlerHost {
public:
    struct Report {
        int id;
        bool queued;
        bool operator==(const Report& other) const { return id == other.id && queued == other.queued; }
    };

    RecordingHandlerHost()
        : bridge(std::make_shared<Bridge>("", "127.0.0.1", true, std::make_shared<BridgeSettings>()))
    {
    }

    std::shared_ptr<Bridge> GetBridge() const override { return bridge; }
    bool IsFeedbackEnabled() const override { return feedbackEnabled; }
    void SendFeedback(FeedbackMessage::Id feedbackId) override { reports.push_back({feedbackId, false}); }
    void QueueFeedback(FeedbackMessage::Id feedbackId) override { reports.push_back({feedbackId, true}); }
    std::string GetOwnerName(const std::string& applicationId, const std::string&) override
    {
        auto found = ownerNames.find(applicationId);
        return found == ownerNames.end() ? std::string() : found->second;
    }

    std::shared_ptr<Bridge> bridge;
    bool feedbackEnabled = false;
    std::vector<Report> reports;
    std::map<std::string, std::string> ownerNames;
};

inline std::ostream& operator<<(std::ostream& out, const RecordingHandlerHost::Report& report)
{
    return out << report.id << (report.queued ? " queued" : " at once");
}

} // namespace qirstream::test
