#include "common/app/LightApiRig.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace Qir {
namespace {

using qirstream::FeedbackMessage;
using Qir::test::LightApiRig;

FeedbackMessage Message(FeedbackMessage::Id id, FeedbackMessage::RequestType type = FeedbackMessage::REQUEST_TYPE_INTERNAL) {
    return FeedbackMessage(type, id, nullptr);
}

FeedbackIdMask Ids(std::initializer_list<int> ids) {
    FeedbackIdMask mask;
    for (int id : ids) mask.set(static_cast<std::size_t>(id));
    return mask;
}

class FeedbackQueueTest : public ::testing::Test {
protected:
    void DrainAll() {
        while (rig.api->ProcessFeedback()) {
        }
    }
    LightApiRig rig;
};

TEST_F(FeedbackQueueTest, DeliversOneMessageAtATimeInAppendOrder) {
    EXPECT_FALSE(rig.api->ProcessFeedback());
    std::vector<int> seen;
    auto handle = rig.api->AddFeedbackListener([&](const FeedbackMessage& m) { seen.push_back(m.GetId()); }, {}, {}, {});
    for (auto id : {FeedbackMessage::ID_START_LOADING, FeedbackMessage::ID_START_SEARCHING, FeedbackMessage::ID_DONE_RESET}) {
        rig.api->EnqueueFeedback(Message(id));
    }
    EXPECT_TRUE(rig.api->ProcessFeedback());
    EXPECT_TRUE(rig.api->ProcessFeedback());
    EXPECT_TRUE(rig.api->ProcessFeedback());
    EXPECT_FALSE(rig.api->ProcessFeedback());
    EXPECT_EQ(seen, (std::vector<int>{1, 4, 36}));
}

TEST_F(FeedbackQueueTest, MessagesFromTwoThreadsKeepEachThreadsOrderAndReachEveryListenerFirst) {
    std::vector<std::pair<char, int>> seen;
    auto first = rig.api->AddFeedbackListener([&](const FeedbackMessage& m) { seen.push_back({'a', m.GetId()}); }, {}, {}, {});
    auto second = rig.api->AddFeedbackListener([&](const FeedbackMessage& m) { seen.push_back({'b', m.GetId()}); }, {}, {}, {});
    auto append = [&](std::vector<FeedbackMessage::Id> ids) {
        for (auto id : ids) rig.api->EnqueueFeedback(Message(id));
    };
    std::thread one(append, std::vector<FeedbackMessage::Id>(200, FeedbackMessage::ID_START_LOADING));
    std::thread two(append, std::vector<FeedbackMessage::Id>(200, FeedbackMessage::ID_START_SEARCHING));
    one.join();
    two.join();
    DrainAll();
    ASSERT_EQ(seen.size(), 800u);
    for (std::size_t i = 0; i < seen.size(); i += 2) {
        EXPECT_EQ(seen[i].first, 'a');
        EXPECT_EQ(seen[i + 1].first, 'b');
        EXPECT_EQ(seen[i].second, seen[i + 1].second);
    }
}

TEST_F(FeedbackQueueTest, AllThreeMasksMustAcceptAMessage) {
    struct Listener {
        FeedbackIdMask ids;
        RequestTypeMask types;
        FeedbackTypeMask feedback;
        int calls = 0;
    };
    std::vector<Listener> listeners = {
        {{}, {}, {}},
        {Ids({0}), {}, {}},
        {Ids({0}), RequestTypeMask().set(10), {}},
        {Ids({37}), RequestTypeMask().set(10), {}},
        {{}, {}, FeedbackTypeMask().set(1)},
    };
    std::vector<std::shared_ptr<IQirMessageHandler>> handles;
    for (auto& listener : listeners) {
        handles.push_back(rig.api->AddFeedbackListener([&listener](const FeedbackMessage&) { ++listener.calls; },
                                                       listener.ids, listener.types, listener.feedback));
    }
    const FeedbackMessage started = Message(FeedbackMessage::ID_USERPROCEDURE_STARTED, FeedbackMessage::REQUEST_TYPE_CONNECT);
    const FeedbackMessage finishedActivation =
        Message(FeedbackMessage::ID_USERPROCEDURE_FINISHED, FeedbackMessage::REQUEST_TYPE_ACTIVATE);
    const FeedbackMessage finishedConnect =
        Message(FeedbackMessage::ID_USERPROCEDURE_FINISHED, FeedbackMessage::REQUEST_TYPE_CONNECT);
    for (const auto& message : {started, finishedActivation, finishedConnect}) {
        rig.api->EnqueueFeedback(message);
    }
    DrainAll();
    EXPECT_EQ(listeners[0].calls, 3);
    EXPECT_EQ(listeners[1].calls, 1);
    EXPECT_EQ(listeners[2].calls, 0);
    EXPECT_EQ(listeners[3].calls, 1);
    int userMessages = 0;
    for (const auto& message : {started, finishedActivation, finishedConnect}) {
        userMessages += message.GetFeedbackType() == FeedbackMessage::FEEDBACK_TYPE_USER ? 1 : 0;
    }
    EXPECT_EQ(listeners[4].calls, userMessages);
}

TEST_F(FeedbackQueueTest, ADroppedHandleStopsDeliveriesAndChangesDuringACallbackTakeEffectAfterIt) {
    int firstCalls = 0;
    int lateCalls = 0;
    std::shared_ptr<IQirMessageHandler> late;
    std::shared_ptr<IQirMessageHandler> first;
    std::shared_ptr<IQirMessageHandler> dropper = rig.api->AddFeedbackListener(
        [&](const FeedbackMessage&) {
            first.reset();  // dropped during this message: it still gets this one
            if (!late) {
                late = rig.api->AddFeedbackListener([&](const FeedbackMessage&) { ++lateCalls; }, {}, {}, {});
            }
        },
        {}, {}, {});
    first = rig.api->AddFeedbackListener([&](const FeedbackMessage&) { ++firstCalls; }, {}, {}, {});
    rig.api->EnqueueFeedback(Message(FeedbackMessage::ID_START_LOADING));
    rig.api->EnqueueFeedback(Message(FeedbackMessage::ID_START_LOADING));
    DrainAll();
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(lateCalls, 1);
    late.reset();
    rig.api->EnqueueFeedback(Message(FeedbackMessage::ID_START_LOADING));
    DrainAll();
    EXPECT_EQ(lateCalls, 1);
}

}  // namespace
}  // namespace Qir
