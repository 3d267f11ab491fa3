#include "Source/ScreenCapture/ScreenCastPortalWorker.h"

#include "Source/Platform/Log.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>

#include <unistd.h>

#include <atomic>

namespace ScreenCapture {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kObjectPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");

constexpr std::uint32_t kSourceMonitor = 1;
constexpr std::uint32_t kCursorHidden = 1;
constexpr std::uint32_t kPersistUntilRevoked = 2;
constexpr std::uint32_t kResponseCancelled = 1;

// Reads an (ii) pair of a stream's properties.
bool ReadPair(const QVariantMap& properties, const char* key, int& first, int& second) {
    const QVariant value = properties.value(QString::fromLatin1(key));
    if (!value.isValid() || !value.canConvert<QDBusArgument>()) {
        return false;
    }
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginStructure();
    argument >> first >> second;
    argument.endStructure();
    return true;
}

std::vector<ScreenCastStreamInfo> ReadStreams(const QVariant& value) {
    std::vector<ScreenCastStreamInfo> streams;
    if (!value.canConvert<QDBusArgument>()) {
        return streams;
    }
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        ScreenCastStreamInfo stream;
        uint nodeId = 0;
        QVariantMap properties;
        argument.beginStructure();
        argument >> nodeId >> properties;
        argument.endStructure();
        stream.nodeId = nodeId;
        stream.hasPosition = ReadPair(properties, "position", stream.x, stream.y);
        stream.hasSize = ReadPair(properties, "size", stream.width, stream.height);
        streams.push_back(stream);
    }
    argument.endArray();
    return streams;
}

}  // namespace

ScreenCastPortalWorker::ScreenCastPortalWorker(ScreenCastPortal::Options options, ScreenCastPortal::Handlers handlers)
    : mOptions(std::move(options)), mHandlers(std::move(handlers)) {
    static std::atomic<int> instances{0};
    mConnectionName = QStringLiteral("corvane-screencast-%1").arg(++instances);
}

QString ScreenCastPortalWorker::NewToken() {
    return QStringLiteral("corvane%1").arg(++mTokenCounter);
}

void ScreenCastPortalWorker::Open() {
    if (mStep != Step::Idle) {
        return;
    }
    mConnection = mOptions.busAddress.empty()
                      ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, mConnectionName)
                      : QDBusConnection::connectToBus(QString::fromStdString(mOptions.busAddress), mConnectionName);
    mConnected = true;
    if (!mConnection.isConnected()) {
        Finish(ScreenCastResult::Outcome::Failed,
               "the session bus cannot be reached: " + mConnection.lastError().message().toStdString());
        return;
    }
    const QString token = NewToken();
    QVariantMap options{
        {QStringLiteral("handle_token"), token},
        {QStringLiteral("session_handle_token"), QStringLiteral("corvane_session%1").arg(mTokenCounter)}};
    Request(Step::CreateSession, QStringLiteral("CreateSession"), {options}, token);
}

void ScreenCastPortalWorker::SubscribeResponse(const QString& path) {
    mResponsePath = path;
    mConnection.connect(kService, path, kRequest, QStringLiteral("Response"), this, SLOT(OnResponse(QDBusMessage)));
}

void ScreenCastPortalWorker::UnsubscribeResponse() {
    if (!mResponsePath.isEmpty()) {
        mConnection.disconnect(kService, mResponsePath, kRequest, QStringLiteral("Response"), this,
                               SLOT(OnResponse(QDBusMessage)));
        mResponsePath.clear();
    }
}

void ScreenCastPortalWorker::Request(Step step, const QString& method, const QList<QVariant>& arguments,
                                     const QString& token) {
    mStep = step;
    // The request object's path is known in advance: subscribe before asking.
    QString sender = mConnection.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    SubscribeResponse(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token));

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kObjectPath, kScreenCast, method);
    call.setArguments(arguments);
    const int serial = ++mRequestSerial;
    auto* watcher = new QDBusPendingCallWatcher(mConnection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method, serial](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                QDBusPendingReply<QDBusObjectPath> reply = *finished;
                if (reply.isError()) {
                    UnsubscribeResponse();
                    Finish(ScreenCastResult::Outcome::Failed, "the desktop portal refused " + method.toStdString() +
                                                                  ": " + reply.error().message().toStdString());
                    return;
                }
                // An older portal may pick another path than the one announced (unless its answer came
                // first and the exchange moved on).
                const QString path = reply.value().path();
                if (serial == mRequestSerial && !mResponsePath.isEmpty() && path != mResponsePath) {
                    UnsubscribeResponse();
                    SubscribeResponse(path);
                }
            });
}

void ScreenCastPortalWorker::OnResponse(const QDBusMessage& message) {
    if (message.path() != mResponsePath || message.arguments().size() < 2) {
        return;
    }
    UnsubscribeResponse();
    const uint code = message.arguments().at(0).toUInt();
    const QVariantMap results = qdbus_cast<QVariantMap>(message.arguments().at(1));
    switch (mStep) {
    case Step::CreateSession:
        if (code != 0) {
            Finish(ScreenCastResult::Outcome::Failed, "the desktop portal did not create a screen-cast session");
            return;
        }
        mSessionPath = results.value(QStringLiteral("session_handle")).toString();
        if (mSessionPath.isEmpty()) {
            mSessionPath = qdbus_cast<QDBusObjectPath>(results.value(QStringLiteral("session_handle"))).path();
        }
        mConnection.connect(kService, mSessionPath, kSession, QStringLiteral("Closed"), this,
                            SLOT(OnSessionClosed(QDBusMessage)));
        SelectSources();
        return;
    case Step::SelectSources:
        if (code != 0) {
            Finish(code == kResponseCancelled ? ScreenCastResult::Outcome::Refused : ScreenCastResult::Outcome::Failed,
                   "the desktop portal did not accept the monitors as sources");
            return;
        }
        if (mHandlers.sourcesSelected) {
            mHandlers.sourcesSelected();
        }
        StartCast();
        return;
    case Step::Start:
        if (code == kResponseCancelled) {
            Finish(ScreenCastResult::Outcome::Refused, "the user refused to share the screen");
            return;
        }
        if (code != 0) {
            Finish(ScreenCastResult::Outcome::Failed, "the screen-cast request was ended without sharing the screen");
            return;
        }
        OpenRemote(results);
        return;
    default:
        return;
    }
}

void ScreenCastPortalWorker::SelectSources() {
    const QString token = NewToken();
    QVariantMap options{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("types"), QVariant::fromValue<uint>(kSourceMonitor)},
                        {QStringLiteral("multiple"), true},
                        {QStringLiteral("cursor_mode"), QVariant::fromValue<uint>(kCursorHidden)},
                        {QStringLiteral("persist_mode"), QVariant::fromValue<uint>(kPersistUntilRevoked)}};
    if (!mOptions.restoreToken.empty()) {
        options.insert(QStringLiteral("restore_token"), QString::fromStdString(mOptions.restoreToken));
    }
    Request(Step::SelectSources, QStringLiteral("SelectSources"),
            {QVariant::fromValue(QDBusObjectPath(mSessionPath)), options}, token);
}

void ScreenCastPortalWorker::StartCast() {
    const QString token = NewToken();
    QVariantMap options{{QStringLiteral("handle_token"), token}};
    Request(Step::Start, QStringLiteral("Start"),
            {QVariant::fromValue(QDBusObjectPath(mSessionPath)), QString(), options}, token);
}

void ScreenCastPortalWorker::OpenRemote(const QVariantMap& startResults) {
    mStep = Step::OpenRemote;
    auto streams = ReadStreams(startResults.value(QStringLiteral("streams")));
    std::string restoreToken = startResults.value(QStringLiteral("restore_token")).toString().toStdString();
    if (streams.empty()) {
        Finish(ScreenCastResult::Outcome::Failed, "the screen cast holds no monitor");
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kObjectPath, kScreenCast, QStringLiteral("OpenPipeWireRemote"));
    call.setArguments({QVariant::fromValue(QDBusObjectPath(mSessionPath)), QVariantMap()});
    auto* watcher = new QDBusPendingCallWatcher(mConnection.asyncCall(call), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this,
        [this, streams = std::move(streams), restoreToken = std::move(restoreToken)](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            QDBusPendingReply<QDBusUnixFileDescriptor> reply = *done;
            const int fd = reply.isError() || !reply.value().isValid() ? -1 : dup(reply.value().fileDescriptor());
            if (fd < 0) {
                Finish(ScreenCastResult::Outcome::Failed, "the PipeWire remote of the screen cast cannot be opened: " +
                                                              reply.error().message().toStdString());
                return;
            }
            ScreenCastResult result;
            result.outcome = ScreenCastResult::Outcome::Granted;
            result.pipeWireFd = fd;
            result.streams = streams;
            result.restoreToken = restoreToken;
            mStep = Step::Done;
            mFinished = true;
            if (mHandlers.finished) {
                mHandlers.finished(std::move(result));
            } else {
                close(fd);
            }
        });
}

void ScreenCastPortalWorker::Finish(ScreenCastResult::Outcome outcome, const std::string& message) {
    mStep = Step::Done;
    if (mFinished) {
        return;
    }
    mFinished = true;
    Util::Log("ScreenCastPortal: %s\n", message.c_str());
    if (mHandlers.finished) {
        ScreenCastResult result;
        result.outcome = outcome;
        result.message = message;
        mHandlers.finished(std::move(result));
    }
}

void ScreenCastPortalWorker::OnSessionClosed(const QDBusMessage& message) {
    if (message.path() != mSessionPath) {
        return;
    }
    Util::Log("ScreenCastPortal: the screen-cast session was closed\n");
    mSessionPath.clear();
    if (!mFinished) {
        Finish(ScreenCastResult::Outcome::Failed, "the screen-cast session was closed before it started");
        return;
    }
    if (mHandlers.closed) {
        mHandlers.closed();
    }
}

void ScreenCastPortalWorker::Shutdown() {
    if (!mConnected) {
        return;
    }
    if (!mSessionPath.isEmpty() && mConnection.isConnected()) {
        // Bounded: a portal that stopped answering must not hold the program.
        mConnection.call(QDBusMessage::createMethodCall(kService, mSessionPath, kSession, QStringLiteral("Close")),
                         QDBus::Block, 1000);
    }
    mSessionPath.clear();
    UnsubscribeResponse();
    mConnection = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(mConnectionName);
    mConnected = false;
}

}  // namespace ScreenCapture
