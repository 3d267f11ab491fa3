#include "qirstream/flow/Connect.h"

#include "qirstream/flow/ConnectionFlow.h"
#include "qirstream/flow/ConnectionFlowFactory.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/FeedbackMessage.h"

#include <utility>

namespace qirstream {

Connect::Connect(std::shared_ptr<IBridgeHttpClient> httpClient, std::shared_ptr<IMessageDispatcher> dispatcher,
                 std::shared_ptr<BridgeSettings> bridgeSettings, std::shared_ptr<AppSettings> appSettings,
                 std::shared_ptr<IStream> stream, std::shared_ptr<IBridgeStorageAccessor> storageAccessor)
{
    auto factory = std::make_shared<ConnectionFlowFactory>(bridgeSettings, std::move(httpClient), std::move(dispatcher),
                                                           storageAccessor);
    Flow =
        std::make_shared<ConnectionFlow>(std::static_pointer_cast<IConnectionFlowFactory>(factory), std::move(stream),
                                         std::move(bridgeSettings), std::move(appSettings), std::move(storageAccessor));
    AttachToFlow();
}

Connect::Connect(std::shared_ptr<IConnectionFlow> flow)
    : Flow(std::move(flow))
{
    AttachToFlow();
}

Connect::~Connect() = default;

void Connect::AttachToFlow()
{
    Flow->SetFeedbackMessageCallback([this](const FeedbackMessage& message) { OnFeedbackMessage(message); });
}

void Connect::StartProcedure(const std::function<void(IConnectionFlow&)>& request)
{
    std::lock_guard<std::mutex> guard(Lock);
    Finished = false;
    request(*Flow);
}

void Connect::LoadBridge()
{
    StartProcedure([](IConnectionFlow& flow) { flow.LoadBridge(); });
}

void Connect::ConnectToBridge()
{
    StartProcedure([](IConnectionFlow& flow) { flow.ConnectToBridge(); });
}

void Connect::ConnectToBridgeBackground()
{
    StartProcedure([](IConnectionFlow& flow) { flow.ConnectToBridgeBackground(); });
}

void Connect::ConnectToBridgeWithIp(const std::string& address)
{
    StartProcedure([&address](IConnectionFlow& flow) { flow.ConnectToBridgeWithIp(address); });
}

void Connect::ConnectToNewBridge()
{
    StartProcedure([](IConnectionFlow& flow) { flow.ConnectToNewBridge(); });
}

void Connect::SetManualBridge(std::shared_ptr<Bridge> bridge)
{
    StartProcedure([&bridge](IConnectionFlow& flow) { flow.SetManualBridge(bridge); });
}

void Connect::ResetBridge()
{
    StartProcedure([](IConnectionFlow& flow) { flow.ResetBridge(); });
}

void Connect::ResetAll()
{
    StartProcedure([](IConnectionFlow& flow) { flow.ResetAll(); });
}

void Connect::SelectGroup(std::string groupId)
{
    StartProcedure([&groupId](IConnectionFlow& flow) { flow.SelectGroup(groupId); });
}

void Connect::Activate(std::shared_ptr<IStream> stream)
{
    std::lock_guard<std::mutex> guard(Lock);
    Flow->Activate(std::move(stream));
}

void Connect::Deactivate(std::shared_ptr<IStream> stream)
{
    std::lock_guard<std::mutex> guard(Lock);
    Flow->Deactivate(std::move(stream));
}

void Connect::Abort()
{
    std::lock_guard<std::mutex> guard(Lock);
    Flow->Abort();
}

void Connect::OnBridgeMonitorEvent(const FeedbackMessage& message)
{
    Flow->OnBridgeMonitorEvent(message);
}

void Connect::OnCheckAnswered()
{
    Flow->OnCheckAnswered();
}

// The callback runs after the lock is released: it may take locks of its own (the
// facade's takes the mixer lock) that a thread holds while it makes a request here.
// A waiter returns only once every delivery in progress has reached the callback,
// so it never sees the procedure finished before the callback has seen the message.
void Connect::OnFeedbackMessage(const FeedbackMessage& message)
{
    std::function<void(const FeedbackMessage&)> callback;
    {
        std::lock_guard<std::mutex> guard(Lock);
        UpdateFromMessage(message);
        callback = FeedbackCallback;
        ++DeliveriesInProgress;
    }
    if (callback) {
        callback(message);
    }
    std::lock_guard<std::mutex> guard(Lock);
    --DeliveriesInProgress;
    if (Finished && DeliveriesInProgress == 0) {
        FinishedSignal.notify_all();
    }
}

void Connect::UpdateFromMessage(const FeedbackMessage& message)
{
    switch (message.GetId()) {
    case FeedbackMessage::ID_USERPROCEDURE_STARTED:
        Finished = false;
        break;
    case FeedbackMessage::ID_DONE_NO_BRIDGE_FOUND:
        Outcome = ConnectionOutcome::NoBridgeFound;
        break;
    case FeedbackMessage::ID_DONE_BRIDGE_FOUND:
        Outcome = ConnectionOutcome::BridgeFound;
        break;
    case FeedbackMessage::ID_DONE_ACTION_REQUIRED:
    case FeedbackMessage::ID_DONE_COMPLETED:
    case FeedbackMessage::ID_BRIDGE_DISCONNECTED:
    case FeedbackMessage::ID_STREAMING_DISCONNECTED:
        if (const auto& bridge = message.GetBridge()) {
            Outcome = OutcomeFromStatus(bridge->GetStatus(), Outcome);
        }
        if (message.GetId() == FeedbackMessage::ID_DONE_COMPLETED &&
            message.GetRequestType() == FeedbackMessage::REQUEST_TYPE_INTERNAL) {
            Finished = true;
        }
        break;
    case FeedbackMessage::ID_DONE_RESET:
        Outcome = ConnectionOutcome::None;
        break;
    case FeedbackMessage::ID_USERPROCEDURE_FINISHED:
        Finished = true;
        break;
    default:
        break;
    }
}

int Connect::OutcomeFromStatus(int status, int current)
{
    if (status >= BRIDGE_EMPTY && status <= BRIDGE_INVALID_MODEL) {
        return ConnectionOutcome::NoBridgeFound;
    }
    if (status >= BRIDGE_NOT_AUTHENTICATED && status <= BRIDGE_BUSY) {
        return ConnectionOutcome::ActionRequired;
    }
    if (status == BRIDGE_READY) {
        return ConnectionOutcome::ReadyToStream;
    }
    if (status == BRIDGE_STREAMING) {
        return ConnectionOutcome::Streaming;
    }
    return current;
}

void Connect::SetFeedbackMessageCallback(const std::function<void(const FeedbackMessage&)>& callback)
{
    std::lock_guard<std::mutex> guard(Lock);
    FeedbackCallback = callback;
}

void Connect::WaitUntilFinished()
{
    std::unique_lock<std::mutex> guard(Lock);
    FinishedSignal.wait(guard, [this] { return Finished && DeliveriesInProgress == 0; });
}

bool Connect::IsFinished()
{
    std::lock_guard<std::mutex> guard(Lock);
    return Finished;
}

int Connect::GetConnectionOutcome()
{
    std::lock_guard<std::mutex> guard(Lock);
    if (!Finished || Flow->GetState() != 0) {
        return ConnectionOutcome::Busy;
    }
    return Outcome;
}

} // namespace qirstream
