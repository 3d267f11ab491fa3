#pragma once

#include "FacadeFakes.h"
#include "qirstream/facade/QirStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qirstream::facade_test {

class RecordingHandler : public IFeedbackHandler {
public:
    explicit RecordingHandler(std::shared_ptr<Journal> journal) : journal(std::move(journal)) {}
    void OnFeedbackMessage(const FeedbackMessage& message) override {
        journal->Add("handler " + std::to_string(message.GetId()));
    }
    std::shared_ptr<Journal> journal;
};

// A facade over fakes, built with the full constructor; the test plays the connection flow.
class FacadeFixture : public ::testing::Test {
protected:
    static constexpr std::int32_t ConnectionIntervalMs = 12000;

    FacadeFixture() {
        config->GetAppSettings()->SetMonitorIntervalConnectionMs(ConnectionIntervalMs);
        facade = std::make_unique<QirStream>(config, nullptr, std::make_shared<TimeManager>(), monitor, mixer,
            std::make_shared<FakeStorage>(), dispatcher, std::make_shared<FakeTranslator>(""), connector, lights,
            stream, connect);
        facade->RegisterFeedbackHandler(std::make_shared<RecordingHandler>(journal));
        facade->RegisterFeedbackCallback(
            [journal = journal](const FeedbackMessage& message) { journal->Add("callback " + std::to_string(message.GetId())); });
        journal->Clear();
    }
    ~FacadeFixture() override {
        facade->ShutDown(true);
    }

    void Deliver(FeedbackMessage::RequestType type, FeedbackMessage::Id id, const BridgePtr& bridge,
        const BridgeListPtr& list = nullptr) {
        connect->Deliver(FeedbackMessage(type, id, bridge, list));
    }

    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<Config> config = std::make_shared<Config>("app", "device", "", "en", "US");
    std::shared_ptr<FakeMonitor> monitor = std::make_shared<FakeMonitor>(journal);
    std::shared_ptr<FakeMixer> mixer = std::make_shared<FakeMixer>(journal);
    std::shared_ptr<FakeDispatcher> dispatcher = std::make_shared<FakeDispatcher>(journal);
    std::shared_ptr<FakeConnector> connector = std::make_shared<FakeConnector>(journal, "connector");
    std::shared_ptr<FakeGroupLightController> lights = std::make_shared<FakeGroupLightController>(journal);
    std::shared_ptr<FakeStream> stream = std::make_shared<FakeStream>(journal, connector);
    std::shared_ptr<FakeConnect> connect = std::make_shared<FakeConnect>(journal);
    std::unique_ptr<QirStream> facade;
};

}  // namespace qirstream::facade_test
