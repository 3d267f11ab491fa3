#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QSslPreSharedKeyAuthenticator>
#include <QString>

#include "Source/Remote/LogBudget.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;
class QWebSocketCorsAuthenticator;

namespace Util {
class Executor;
}

namespace Corvane {

class IRemoteControlledApp;

// The WebSocket remote control. While the setting is on it listens on 127.0.0.1 only; each text
// message is one JSON command, carried out at the executor's next main-thread pass, and every
// client follows the application's state through pushed "app_state_update" messages.
// Handshakes that carry an Origin header (web pages) are refused. Only the program's own user
// may connect, and only a few clients at a time: every other account on the computer reaches
// 127.0.0.1 as well, and each connection holds a descriptor. Text a client sends reaches the log
// escaped and within a byte budget per client. GUI thread only.
class PublicControl : public QObject {
    Q_OBJECT
public:
    // Both one frame and one whole message: a frame whose header announces more closes the
    // connection before its payload is read.
    static constexpr qint64 kMaxIncomingMessageSize = 8192;
    // Connected clients: plenty for the programs of one desktop.
    static constexpr int kMaxClients = 8;
    // Connections still in their opening handshake (a newcomer beyond them closes the oldest), and
    // how long one may take.
    static constexpr int kMaxPendingHandshakes = 4;
    static constexpr std::chrono::milliseconds kHandshakeDeadline{10000};
    // Bytes waiting to be sent to one client: a client that does not read is closed beyond them.
    static constexpr qint64 kMaxQueuedBytes = 1 << 20;
    // Bytes read from a client's connection at a time (whole messages are at most 8192).
    static constexpr qint64 kReadBufferBytes = 64 * 1024;

    explicit PublicControl(QObject* parent = nullptr);
    ~PublicControl() override;

    void Init(const std::shared_ptr<IRemoteControlledApp>& application,
              const std::shared_ptr<Util::Executor>& executor);
    void Start();
    void Stop();

    void SetIntensity(const std::string& name);
    void SetMode(const std::string& name);
    void BuildStateMessage(std::string& message);
    void BroadcastState();

    // The port the server listens on, 0 while it does not listen.
    quint16 ListeningPort() const;
    int ClientCount() const { return static_cast<int>(mClients.size()); }

public slots:
    void OnPublicControlEnabledChanged();
    void OnNewConnection();
    void OnProcessMessage(const QString& message);
    void OnSocketDisconnected();
    void OnSslErrors(const QList<QSslError>& errors);
    void OnPeerVerifyError(const QSslError& error);
    void OnPreSharedKeyAuthenticationRequired(QSslPreSharedKeyAuthenticator* authenticator);
    void OnHandshakeInterruptedOnError(const QSslError& error);
    void OnQirConnectedChanged();
    void OnQirStreamingChanged(int reason);
    void OnAppModeChanged();
    void OnPresetChanged();
    void OnStreamingBrightnessChanged();
    void OnBrightnessChanged();

private:
    // A client's log lines may take this many bytes at once, refilled at the rate below; all
    // lines of the remote control together share the larger budget.
    static constexpr std::size_t kClientLogBytes = 16 * 1024;
    static constexpr std::size_t kClientLogBytesPerSecond = 256;
    static constexpr std::size_t kAllLogBytes = 64 * 1024;
    static constexpr std::size_t kAllLogBytesPerSecond = 1024;

    struct ClientLog {
        LogBudget budget{kClientLogBytes, kClientLogBytesPerSecond};
        bool silenced = false;
    };

    // Schedules the next connection's acceptance, once however many are waiting.
    void OnTcpConnection();
    void AcceptNextConnection();
    void HandleConnection(QTcpSocket* socket);
    // Why a new TCP connection is refused; empty when it may go on to the WebSocket handshake.
    std::string RefusalReason(QTcpSocket& socket);
    // Logs `what` followed by the client's text, escaped, within that client's budget.
    void LogClientText(QObject* client, const char* what, std::string_view text);
    // Logs a line of the remote control's own within the shared budget.
    void LogLine(const std::string& line);
    void OnOriginAuthenticationRequired(QWebSocketCorsAuthenticator* authenticator);
    void QueueTask(std::function<void(IRemoteControlledApp&)> task);
    void StepBrightness(IRemoteControlledApp& application, double step);
    void DropClient(QWebSocket* client);
    // Sends a message; closes the client when it lets too much wait unread.
    void SendTo(QWebSocket* client, const QString& text);
    void OnHandshakeDeadline(QTcpSocket* socket);
    // Closes the connection that has waited longest in its opening handshake.
    void DropOldestHandshake();

    // Accepts the TCP connections and hands those it admits to the WebSocket server.
    QTcpServer* mListener = nullptr;
    QWebSocketServer* mServer = nullptr;
    bool mAcceptScheduled = false;
    // Connections in their opening handshake, oldest first.
    QList<QPointer<QTcpSocket>> mHandshakes;
    QList<QWebSocket*> mClients;
    std::unordered_map<const QObject*, ClientLog> mClientLogs;
    LogBudget mLogBudget{kAllLogBytes, kAllLogBytesPerSecond};
    std::weak_ptr<IRemoteControlledApp> mApplication;
    std::shared_ptr<Util::Executor> mExecutor;
    int mLastMode = 3;
    int mLastIntensity = -1;
    // Set while Stop closes the clients: a disconnection reported from inside that loop must not
    // change the list being walked.
    bool mStopping = false;
};

}  // namespace Corvane
