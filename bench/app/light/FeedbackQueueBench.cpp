#include "Source/Light/QirAPI.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeSettings.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

using qirstream::FeedbackMessage;

constexpr int messageCount = 10000;
constexpr int listenerCount = 12;

// 10 000 messages appended by an SDK thread, then delivered on this thread to 12 listeners with
// the program's kinds of filters; every listener checks that it sees its messages in order.
void BM_FeedbackQueue10000MessagesTo12Listeners(benchmark::State& state) {
    auto api = std::make_shared<Qir::QirAPI>();
    auto bridge = std::make_shared<qirstream::Bridge>(std::make_shared<qirstream::BridgeSettings>());
    std::vector<std::shared_ptr<Qir::IQirMessageHandler>> handles;
    std::vector<long long> lastSeen(listenerCount, -1);
    long long sequence = 0;
    std::vector<int> orderErrors(listenerCount, 0);
    std::vector<long long> messageSequence;
    for (int i = 0; i < listenerCount; ++i) {
        Qir::FeedbackIdMask ids;
        Qir::RequestTypeMask types;
        if (i % 3 == 1) {
            ids.set(FeedbackMessage::ID_START_LOADING).set(FeedbackMessage::ID_USERPROCEDURE_FINISHED);
        } else if (i % 3 == 2) {
            types.set(FeedbackMessage::REQUEST_TYPE_CONNECT);
        }
        handles.push_back(api->AddFeedbackListener(
            [&, i](const FeedbackMessage&) {
                if (lastSeen[i] >= sequence) {
                    ++orderErrors[i];
                }
                lastSeen[i] = sequence;
            },
            ids, types, {}));
    }
    for (auto _ : state) {
        std::thread producer([&] {
            for (int n = 0; n < messageCount; ++n) {
                api->EnqueueFeedback(FeedbackMessage(
                    n % 2 ? FeedbackMessage::REQUEST_TYPE_CONNECT : FeedbackMessage::REQUEST_TYPE_INTERNAL,
                    n % 5 ? FeedbackMessage::ID_START_LOADING : FeedbackMessage::ID_USERPROCEDURE_FINISHED, bridge));
            }
        });
        producer.join();
        int delivered = 0;
        while (api->ProcessFeedback()) {
            ++sequence;
            ++delivered;
        }
        if (delivered != messageCount) {
            state.SkipWithError("not every message was delivered");
        }
    }
    for (int errors : orderErrors) {
        if (errors != 0) {
            state.SkipWithError("a listener saw messages out of order");
        }
    }
    state.counters["messages_per_iteration"] = messageCount;
    state.counters["listeners"] = listenerCount;
}
BENCHMARK(BM_FeedbackQueue10000MessagesTo12Listeners)->Unit(benchmark::kMillisecond);

// The SDK side alone: one append under the queue lock.
void BM_FeedbackEnqueue(benchmark::State& state) {
    auto api = std::make_shared<Qir::QirAPI>();
    auto bridge = std::make_shared<qirstream::Bridge>(std::make_shared<qirstream::BridgeSettings>());
    const FeedbackMessage message(FeedbackMessage::REQUEST_TYPE_CONNECT, FeedbackMessage::ID_START_LOADING, bridge);
    int pending = 0;
    for (auto _ : state) {
        api->EnqueueFeedback(message);
        if (++pending == 100000) {
            state.PauseTiming();
            while (api->ProcessFeedback()) {
            }
            pending = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_FeedbackEnqueue)->Unit(benchmark::kNanosecond);

}  // namespace
