#include "Source/Platform/InstanceNameHolder.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QTimer>
#include <QVariantMap>

namespace Util {

InstanceNameHolder::InstanceNameHolder(QDBusConnection bus, const QString& name, const QString& objectPath)
    : mBus(bus), mName(name), mObjectPath(objectPath), mWatcher(name, bus, QDBusServiceWatcher::WatchForOwnerChange) {}

const QString& InstanceNameHolder::QuittingError() {
    static const QString error = QStringLiteral("com.dravlen.Corvane.Error.Quitting");
    return error;
}

InstanceNameHolder::Answer InstanceNameHolder::Ask(int timeoutMs) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        mName, mObjectPath, QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    call << QVariantMap();
    QDBusPendingCallWatcher pending(mBus.asyncCall(call, timeoutMs));
    bool changed = false;
    QEventLoop loop;
    QObject::connect(&pending, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    QObject::connect(&mWatcher, &QDBusServiceWatcher::serviceOwnerChanged, &loop, [&] {
        changed = true;
        loop.quit();
    });
    if (!pending.isFinished()) {
        loop.exec();
    }
    if (!pending.isFinished() && changed) {
        return Answer::Changed;
    }
    if (!pending.isError()) {
        return Answer::CameForward;
    }
    return pending.error().name() == QuittingError() ? Answer::Quitting : Answer::NotYet;
}

bool InstanceNameHolder::AwaitChange(int timeoutMs) {
    bool changed = false;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    QObject::connect(&mWatcher, &QDBusServiceWatcher::serviceOwnerChanged, &loop, [&] {
        changed = true;
        loop.quit();
    });
    loop.exec();
    return changed;
}

}  // namespace Util
