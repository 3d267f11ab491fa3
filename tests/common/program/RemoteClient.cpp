#include "common/program/RemoteClient.h"

#include <rapidjson/document.h>

#include <QUrl>

namespace corvane::test {

std::optional<ProgramStatus> ParseProgramStatus(const std::string& text) {
    rapidjson::Document document;
    document.Parse(text.c_str());
    if (document.HasParseError() || !document.IsObject() || !document.HasMember("event") ||
        std::string(document["event"].GetString()) != "app_state_update") {
        return std::nullopt;
    }
    const auto& data = document["data"];
    return ProgramStatus{data["state"].GetString(), data["mode"].GetString(), data["intensity"].GetString(),
                         data["bri"].GetInt()};
}

RemoteClient::RemoteClient(const QString& origin) : socket(origin) {
    QObject::connect(&socket, &QWebSocket::textMessageReceived,
                     [this](const QString& message) { messages.push_back(message.toStdString()); });
    QObject::connect(&socket, &QWebSocket::connected, [this] { everConnected = true; });
    QObject::connect(&socket, &QWebSocket::disconnected, [this] { disconnected = true; });
}

void RemoteClient::Open() {
    disconnected = false;
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(kProgramControlPort)));
}

}  // namespace corvane::test
