#pragma once

#include <QString>
#include <QWebSocket>

#include <optional>
#include <string>
#include <vector>

namespace corvane::test {

// The port of the program's remote control in the configuration the program rig writes.
constexpr quint16 kProgramControlPort = 24851;

// One app_state_update message of the remote control, read back from its text.
struct ProgramStatus {
    std::string state;
    std::string mode;
    std::string intensity;
    int bri = -1;
};
std::optional<ProgramStatus> ParseProgramStatus(const std::string& text);
inline bool SaysConnected(const ProgramStatus& status) {
    return status.state == "bridge_connected";
}
inline bool SaysSyncing(const ProgramStatus& status) {
    return status.state == "syncing";
}

// A WebSocket client of the program's remote control (on 127.0.0.1) that keeps every text message.
class RemoteClient {
public:
    explicit RemoteClient(const QString& origin = QString());
    void Open();
    void Send(const std::string& text) { socket.sendTextMessage(QString::fromStdString(text)); }
    bool Connected() const { return socket.state() == QAbstractSocket::ConnectedState; }

    QWebSocket socket;
    std::vector<std::string> messages;
    bool everConnected = false;
    bool disconnected = false;
};

}  // namespace corvane::test
