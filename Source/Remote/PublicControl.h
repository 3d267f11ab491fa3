#pragma once

#include <QList>
#include <QObject>
#include <QSslError>
#include <QSslPreSharedKeyAuthenticator>
#include <QString>

#include <memory>
#include <string>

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
// Handshakes that carry an Origin header (web pages) are refused. GUI thread only.
class PublicControl : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxIncomingMessageSize = 8192;

    explicit PublicControl(QObject* parent = nullptr);
    ~PublicControl() override;

    void Init(const std::shared_ptr<IRemoteControlledApp>& application, const std::shared_ptr<Util::Executor>& executor);
    void Start();
    void Stop();

    void SetIntensity(const std::string& name);
    void SetMode(const std::string& name);
    void BuildStateMessage(std::string& message);
    void BroadcastState();

    // The port the server listens on, 0 while it does not listen.
    quint16 ListeningPort() const;
    int ClientCount() const { return static_cast<int>(m_clients.size()); }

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
    void OnOriginAuthenticationRequired(QWebSocketCorsAuthenticator* authenticator);
    void QueueTask(std::function<void(IRemoteControlledApp&)> task);
    void StepBrightness(IRemoteControlledApp& application, double step);
    void DropClient(QWebSocket* client);

    QWebSocketServer* m_server = nullptr;
    QList<QWebSocket*> m_clients;
    std::weak_ptr<IRemoteControlledApp> m_application;
    std::shared_ptr<Util::Executor> m_executor;
    int m_lastMode = 3;
    int m_lastIntensity = -1;
    // Set while Stop closes the clients: a disconnection reported from inside that loop must not
    // change the list being walked.
    bool m_stopping = false;
};

}  // namespace Corvane
