#pragma once

#include "Source/ScreenCapture/ScreenCastPortal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace ScreenCapture {

// The portal exchange of ScreenCastPortal, step by step on the portal thread: every request's
// Response signal is subscribed before the request is sent, as the portal's request protocol asks.
class ScreenCastPortalWorker : public QObject {
    Q_OBJECT

public:
    ScreenCastPortalWorker(ScreenCastPortal::Options options, ScreenCastPortal::Handlers handlers);

    void Open();
    // Closes the session on the bus (when one exists) and leaves the bus.
    void Shutdown();

private slots:
    void OnResponse(const QDBusMessage& message);
    void OnSessionClosed(const QDBusMessage& message);

private:
    enum class Step { Idle, CreateSession, SelectSources, Start, OpenRemote, Done };

    // Sends a request of the ScreenCast interface whose answer comes as a Response signal.
    void Request(Step step, const QString& method, const QList<QVariant>& arguments, const QString& token);
    void SubscribeResponse(const QString& path);
    void UnsubscribeResponse();
    void SelectSources();
    void StartCast();
    void OpenRemote(const QVariantMap& startResults);
    void Finish(ScreenCastResult::Outcome outcome, const std::string& message);
    QString NewToken();

    ScreenCastPortal::Options mOptions;
    ScreenCastPortal::Handlers mHandlers;
    QString mConnectionName;
    QDBusConnection mConnection{QString()};
    bool mConnected = false;
    Step mStep = Step::Idle;
    QString mResponsePath;
    QString mSessionPath;
    int mTokenCounter = 0;
    int mRequestSerial = 0;
    bool mFinished = false;
};

}  // namespace ScreenCapture
