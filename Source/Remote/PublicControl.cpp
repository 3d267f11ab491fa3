#include "Source/Remote/PublicControl.h"

#include "Source/Platform/Executor.h"
#include "Source/Platform/Log.h"
#include "Source/Platform/LogText.h"
#include "Source/Remote/BrightnessCurve.h"
#include "Source/Remote/IRemoteControlledApp.h"
#include "Source/Remote/SocketOwner.h"

#include <rapidjson/document.h>

#include <QHostAddress>
#include <QMetaType>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace Corvane {

namespace {

constexpr int kRemoteSyncReason = 3;

const char* ModeName(int mode) {
    switch (mode) {
    case 1:
        return "games";
    case 3:
        return "video";
    case 2:
        return "music";
    default:
        return "scenes";
    }
}

const char* IntensityName(int preset) {
    switch (preset) {
    case 0:
        return "subtle";
    case 1:
        return "moderate";
    case 2:
        return "high";
    default:
        return "extreme";
    }
}

std::string StringMember(const rapidjson::Value& data, const char* name) {
    if (!data.IsObject())
        return {};
    auto member = data.FindMember(name);
    if (member == data.MemberEnd() || !member->value.IsString())
        return {};
    return std::string(member->value.GetString(), member->value.GetStringLength());
}

double NumberMember(const rapidjson::Value& data, const char* name) {
    if (!data.IsObject())
        return 0.0;
    auto member = data.FindMember(name);
    if (member == data.MemberEnd() || !member->value.IsNumber())
        return 0.0;
    return member->value.GetDouble();
}

}  // namespace

PublicControl::PublicControl(QObject* parent) : QObject(parent) {}

PublicControl::~PublicControl() {
    Stop();
}

void PublicControl::Init(const std::shared_ptr<IRemoteControlledApp>& application,
                         const std::shared_ptr<Util::Executor>& executor) {
    mApplication = application;
    mExecutor = executor;
    qRegisterMetaType<QList<QSslError>>("QList<QSslError>");

    if (application) {
        connect(application.get(), &IRemoteControlledApp::ConnectedChanged, this,
                &PublicControl::OnQirConnectedChanged);
        connect(application.get(), &IRemoteControlledApp::StreamingChanged, this,
                &PublicControl::OnQirStreamingChanged);
        connect(application.get(), &IRemoteControlledApp::AppModeChanged, this, &PublicControl::OnAppModeChanged);
        connect(application.get(), &IRemoteControlledApp::PresetChanged, this, &PublicControl::OnPresetChanged);
        connect(application.get(), &IRemoteControlledApp::StreamingBrightnessChanged, this,
                &PublicControl::OnStreamingBrightnessChanged);
        connect(application.get(), &IRemoteControlledApp::GroupBrightnessChanged, this,
                &PublicControl::OnBrightnessChanged);
    }

    mServer = new QWebSocketServer(QStringLiteral("Corvane Public Control"), QWebSocketServer::NonSecureMode, this);
    mListener = new QTcpServer(this);
    connect(mListener, &QTcpServer::newConnection, this, &PublicControl::OnTcpConnection);

    if (application) {
        connect(application.get(), &IRemoteControlledApp::PublicControlEnabledChanged, this,
                &PublicControl::OnPublicControlEnabledChanged);
    }
    connect(mServer, &QWebSocketServer::newConnection, this, &PublicControl::OnNewConnection);
    connect(mServer, &QWebSocketServer::sslErrors, this, &PublicControl::OnSslErrors);
    connect(mServer, &QWebSocketServer::peerVerifyError, this, &PublicControl::OnPeerVerifyError);
    connect(mServer, &QWebSocketServer::preSharedKeyAuthenticationRequired, this,
            &PublicControl::OnPreSharedKeyAuthenticationRequired);
    connect(mServer, &QWebSocketServer::handshakeInterruptedOnError, this,
            &PublicControl::OnHandshakeInterruptedOnError);
    // Must answer inside the handshake, so the connection is direct.
    connect(mServer, &QWebSocketServer::originAuthenticationRequired, this,
            &PublicControl::OnOriginAuthenticationRequired, Qt::DirectConnection);

    if (application && application->IsPublicControlEnabled()) {
        Start();
    }
}

void PublicControl::Start() {
    auto application = mApplication.lock();
    if (!application || mServer == nullptr)
        return;
    const unsigned int port = application->GetPublicControlPort();
    // A port outside 1..65535 would otherwise be cut to its low 16 bits and listen elsewhere.
    if (port == 0 || port > 65535) {
        Util::Print("[PublicControl::Start] Invalid port %u\n", port);
        return;
    }
    if (mListener->listen(QHostAddress(QHostAddress::LocalHost), static_cast<quint16>(port))) {
        Util::Print("[PublicControl::Start] Listening for remote connections!\n");
    } else {
        Util::Print("[PublicControl::Start] Unable to listen on selected port!\n");
    }
}

void PublicControl::Stop() {
    mStopping = true;
    for (QWebSocket* client : mClients) {
        client->close(QWebSocketProtocol::CloseCodeNormal, QString());
    }
    if (mListener != nullptr) {
        mListener->close();
    }
    mStopping = false;
    // Clients whose disconnection was reported inside the loop leave now; the others leave when
    // their close handshake ends.
    const QList<QWebSocket*> clients = mClients;
    for (QWebSocket* client : clients) {
        if (client->state() == QAbstractSocket::UnconnectedState) {
            DropClient(client);
        }
    }
}

quint16 PublicControl::ListeningPort() const {
    return (mListener != nullptr && mListener->isListening()) ? mListener->serverPort() : 0;
}

void PublicControl::OnPublicControlEnabledChanged() {
    auto application = mApplication.lock();
    if (!application)
        return;
    if (application->IsPublicControlEnabled()) {
        Start();
    } else {
        Stop();
    }
}

void PublicControl::OnTcpConnection() {
    if (mAcceptScheduled) {
        return;
    }
    mAcceptScheduled = true;
    QMetaObject::invokeMethod(this, &PublicControl::AcceptNextConnection, Qt::QueuedConnection);
}

void PublicControl::AcceptNextConnection() {
    mAcceptScheduled = false;
    if (QTcpSocket* socket = mListener->nextPendingConnection()) {
        HandleConnection(socket);
    }
    // One connection per pass of the event loop, scheduled after what this one queued: the
    // handshakes under way are read between two connections, so a burst of new ones cannot push a
    // complete handshake out before it is read.
    if (mListener->hasPendingConnections()) {
        OnTcpConnection();
    }
}

void PublicControl::HandleConnection(QTcpSocket* socket) {
    const std::string refusal = RefusalReason(*socket);
    if (!refusal.empty()) {
        LogLine("[PublicControl::OnNewConnection] Connection refused: " + refusal + "\n");
        socket->abort();
        socket->deleteLater();
        return;
    }
    // A complete handshake takes milliseconds: the oldest one still waiting is given up for the
    // newcomer, so connections that never finish cannot keep a client out by being re-opened.
    if (mHandshakes.size() >= kMaxPendingHandshakes) {
        DropOldestHandshake();
    }
    // What a client sends is taken a little at a time: a flood of commands is read no faster than
    // the commands are carried out, and waits in the system's buffers instead of the program's.
    socket->setReadBufferSize(kReadBufferBytes);
    mHandshakes.append(socket);
    // A connection that never finishes its handshake would hold its place: it has a deadline.
    QTimer::singleShot(kHandshakeDeadline, socket, [this, socket] { OnHandshakeDeadline(socket); });
    // The WebSocket server owns the socket from here and deletes it when the handshake fails;
    // once admitted, the client's QWebSocket carries it.
    mServer->handleConnection(socket);
}

std::string PublicControl::RefusalReason(QTcpSocket& socket) {
    mHandshakes.removeAll(nullptr);
    if (mClients.size() >= kMaxClients) {
        return "more than " + std::to_string(kMaxClients) + " clients";
    }
    const auto owner =
        SocketOwner::OfPeer(socket.peerAddress(), socket.peerPort(), socket.localAddress(), socket.localPort());
    if (!owner)
        return "the peer's socket is not in the socket table";
    if (*owner != ::geteuid())
        return "the peer belongs to user " + std::to_string(*owner);
    return {};
}

void PublicControl::DropOldestHandshake() {
    QPointer<QTcpSocket> oldest = mHandshakes.takeFirst();
    LogLine("[PublicControl::OnNewConnection] More than " + std::to_string(kMaxPendingHandshakes) +
            " handshakes at once: the oldest connection closed\n");
    if (oldest) {
        oldest->abort();
    }
}

void PublicControl::OnHandshakeDeadline(QTcpSocket* socket) {
    if (mHandshakes.removeAll(socket) == 0) {
        return;  // admitted meanwhile
    }
    LogLine("[PublicControl::OnNewConnection] Handshake not finished in time: connection closed\n");
    socket->abort();
}

void PublicControl::LogLine(const std::string& line) {
    if (mLogBudget.Take(line.size()))
        Util::Print("%s", line.c_str());
}

void PublicControl::LogClientText(QObject* client, const char* what, std::string_view text) {
    const std::string line = std::string(what) + Util::LogText::Escaped(text) + "\n";
    ClientLog& log = mClientLogs[client];
    if (log.budget.Take(line.size()) && mLogBudget.Take(line.size())) {
        log.silenced = false;
        Util::Print("%s", line.c_str());
    } else if (!log.silenced) {
        log.silenced = true;
        LogLine(
            "[PublicControl::OnProcessMessage] Log limit reached: this client's messages are not logged for a while\n");
    }
}

void PublicControl::OnOriginAuthenticationRequired(QWebSocketCorsAuthenticator* authenticator) {
    // Browsers always send Origin; local programs do not. Refusing every Origin keeps web pages
    // from driving the lights through the user's browser.
    if (!authenticator->origin().isEmpty()) {
        LogLine("[PublicControl::OnOriginAuthenticationRequired] Refused origin: " +
                Util::LogText::Escaped(authenticator->origin().toStdString()) + "\n");
        authenticator->setAllowed(false);
    }
}

void PublicControl::OnNewConnection() {
    QWebSocket* client = mServer->nextPendingConnection();
    if (client == nullptr)
        return;
    // Its socket has finished the handshake: it leaves the handshakes' count for the clients'.
    mHandshakes.removeIf([client](const QPointer<QTcpSocket>& socket) {
        return socket.isNull() ||
               (socket->peerPort() == client->peerPort() && socket->peerAddress() == client->peerAddress());
    });
    if (!mListener->isListening() || mClients.size() >= kMaxClients) {
        // Its handshake ended after Stop (the remote control is off), or the clients are complete.
        if (mListener->isListening()) {
            LogLine("[PublicControl::OnNewConnection] Connection refused: more than " + std::to_string(kMaxClients) +
                    " clients\n");
        }
        client->abort();
        client->deleteLater();
        return;
    }
    LogLine("[PublicControl::OnNewConnection] Client connected!\n");
    connect(client, &QWebSocket::textMessageReceived, this, &PublicControl::OnProcessMessage);
    connect(client, &QWebSocket::disconnected, this, &PublicControl::OnSocketDisconnected);
    client->setMaxAllowedIncomingFrameSize(kMaxIncomingMessageSize);
    client->setMaxAllowedIncomingMessageSize(kMaxIncomingMessageSize);
    mClients.append(client);
    std::string state;
    BuildStateMessage(state);
    SendTo(client, QString::fromStdString(state));
}

void PublicControl::SendTo(QWebSocket* client, const QString& text) {
    client->sendTextMessage(text);
    // The socket writes when the event loop next runs: while a burst of commands is handled, a client
    // that reads falls behind only in what could not be handed to the system yet.
    if (client->bytesToWrite() > kMaxQueuedBytes) {
        client->flush();
    }
    if (client->bytesToWrite() <= kMaxQueuedBytes) {
        return;
    }
    LogLine("[PublicControl::BroadcastState] Client does not read its messages (" +
            std::to_string(client->bytesToWrite()) + " bytes waiting): connection closed\n");
    client->abort();
    DropClient(client);
}

void PublicControl::OnSocketDisconnected() {
    LogLine("[PublicControl::OnProcessMessage] Client disconnected\n");
    if (mStopping)
        return;
    if (auto* client = qobject_cast<QWebSocket*>(sender())) {
        DropClient(client);
    }
}

void PublicControl::DropClient(QWebSocket* client) {
    if (mClients.removeAll(client) > 0) {
        mClientLogs.erase(client);
        client->deleteLater();
    }
}

void PublicControl::OnProcessMessage(const QString& message) {
    const QByteArray text = message.toUtf8();
    const std::string_view textView(text.constData(), static_cast<size_t>(text.size()));
    QObject* client = sender();
    LogClientText(client, "[PublicControl::OnProcessMessage] Received: ", textView);

    rapidjson::Document document;
    document.Parse(text.constData(), static_cast<size_t>(text.size()));
    // Member lookups are only defined on an object: anything else is refused before them.
    if (document.HasParseError() || !document.IsObject()) {
        LogClientText(client, "[PublicControl::OnProcessMessage] Unknown message: ", textView);
        return;
    }
    auto command = document.FindMember("command");
    if (command == document.MemberEnd()) {
        LogClientText(client, "[PublicControl::OnProcessMessage] Unknown message: ", textView);
        return;
    }
    if (!command->value.IsString())
        return;
    const std::string name(command->value.GetString(), command->value.GetStringLength());

    static const rapidjson::Value kNoData;
    auto dataMember = document.FindMember("data");
    const rapidjson::Value& data = dataMember != document.MemberEnd() ? dataMember->value : kNoData;

    if (name == "start_sync") {
        const std::string mode = StringMember(data, "mode");
        const std::string intensity = StringMember(data, "intensity");
        QueueTask([this, mode, intensity](IRemoteControlledApp& application) {
            SetMode(mode);
            application.SetStreaming(true, kRemoteSyncReason, true, true);
            if (!intensity.empty())
                SetIntensity(intensity);
        });
    } else if (name == "stop_sync") {
        QueueTask(
            [](IRemoteControlledApp& application) { application.SetStreaming(false, kRemoteSyncReason, true, true); });
    } else if (name == "inc_bri") {
        const double step = NumberMember(data, "step");
        QueueTask([this, step](IRemoteControlledApp& application) { StepBrightness(application, step); });
    } else if (name == "set_intensity" || name == "set_app_mode") {
        auto application = mApplication.lock();
        if (!application || !application->IsStreaming())
            return;
        if (name == "set_intensity") {
            const std::string intensity = StringMember(data, "intensity");
            QueueTask([this, intensity](IRemoteControlledApp&) { SetIntensity(intensity); });
        } else {
            const std::string mode = StringMember(data, "mode");
            QueueTask([this, mode](IRemoteControlledApp&) { SetMode(mode); });
        }
    } else {
        LogClientText(client, "[PublicControl::OnProcessMessage] Unknown command: ", name);
    }
}

void PublicControl::QueueTask(std::function<void(IRemoteControlledApp&)> task) {
    if (!mExecutor)
        return;
    std::weak_ptr<IRemoteControlledApp> weakApplication = mApplication;
    mExecutor->QueueTask([weakApplication, task = std::move(task)] {
        if (auto application = weakApplication.lock())
            task(*application);
    });
}

void PublicControl::StepBrightness(IRemoteControlledApp& application, double step) {
    const float delta = static_cast<float>(step) / 100.0f;
    if (!application.IsStreaming()) {
        application.SetSelectedAreaEnabled(true, true);
        application.ChangeBrightness(delta);
        return;
    }
    const float gain = application.GetStreamingBrightness();
    const float target = Brightness::SliderToGain(Brightness::GainToSlider(gain) + delta);
    application.ChangeBrightness(target - gain);
}

void PublicControl::SetIntensity(const std::string& name) {
    auto application = mApplication.lock();
    if (!application)
        return;
    static const char* const kNames[] = {"subtle", "moderate", "high", "extreme"};
    for (int preset = 0; preset < 4; ++preset) {
        if (name == kNames[preset]) {
            application->SetPreset(preset);
            return;
        }
    }
    LogLine("[PublicControl::SetIntensity] Unknown intensity: " + Util::LogText::Escaped(name) + "\n");
}

void PublicControl::SetMode(const std::string& name) {
    auto application = mApplication.lock();
    if (!application)
        return;
    if (name == "video") {
        application->SetAppMode(3);
    } else if (name == "games") {
        application->SetAppMode(1);
    } else if (name == "music") {
        application->SetAppMode(2);
    } else {
        application->SetStartupAppMode();
    }
}

void PublicControl::BuildStateMessage(std::string& message) {
    message.clear();
    auto application = mApplication.lock();
    if (!application)
        return;
    const bool streaming = application->IsStreaming();
    const char* state =
        streaming ? "syncing" : (application->IsConnected() ? "bridge_connected" : "bridge_disconnected");

    mLastMode = application->GetAppMode();
    const char* intensity = "none";
    if (mLastMode != 0) {
        mLastIntensity = application->GetPreset();
        intensity = IntensityName(mLastIntensity);
    } else {
        mLastIntensity = -1;
    }

    const float x =
        streaming ? Brightness::GainToSlider(application->GetStreamingBrightness()) : application->GetGroupBrightness();
    const long bri = std::clamp(std::lround(x * 100.0f), 0L, 100L);

    message = std::string("{\"event\":\"app_state_update\", \"data\":{\"state\":\"") + state + "\", \"mode\":\"" +
              ModeName(mLastMode) + "\", \"intensity\":\"" + intensity + "\", \"bri\":" + std::to_string(bri) + "}}";
}

void PublicControl::BroadcastState() {
    std::string message;
    BuildStateMessage(message);
    const QString text = QString::fromStdString(message);
    // A client that is closed for not reading leaves the list.
    const QList<QWebSocket*> clients = mClients;
    for (QWebSocket* client : clients) {
        if (mClients.contains(client)) {
            SendTo(client, text);
        }
    }
}

void PublicControl::OnSslErrors(const QList<QSslError>&) {
    Util::Print("[PublicControl::OnSslErrors] SSL error\n");
}

void PublicControl::OnPeerVerifyError(const QSslError&) {
    Util::Print("[PublicControl::OnPeerVerifyError]\n");
}

void PublicControl::OnPreSharedKeyAuthenticationRequired(QSslPreSharedKeyAuthenticator*) {
    Util::Print("[PublicControl::OnPreSharedKeyAuthenticationRequired]\n");
}

void PublicControl::OnHandshakeInterruptedOnError(const QSslError&) {
    Util::Print("[PublicControl::OnHandshakeInterruptedOnError]\n");
}

void PublicControl::OnQirConnectedChanged() {
    BroadcastState();
}

void PublicControl::OnQirStreamingChanged(int) {
    BroadcastState();
}

void PublicControl::OnAppModeChanged() {
    auto application = mApplication.lock();
    if (application && application->GetAppMode() != mLastMode)
        BroadcastState();
}

void PublicControl::OnPresetChanged() {
    auto application = mApplication.lock();
    if (application && mLastMode != 0 && application->GetPreset() != mLastIntensity)
        BroadcastState();
}

void PublicControl::OnStreamingBrightnessChanged() {
    BroadcastState();
}

void PublicControl::OnBrightnessChanged() {
    BroadcastState();
}

}  // namespace Corvane
