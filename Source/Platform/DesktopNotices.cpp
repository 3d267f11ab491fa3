#include "Source/Platform/DesktopNotices.h"

#include "Source/Platform/Log.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>

namespace Util {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kDefaultAction = QStringLiteral("default");

// Appends the id, dropping the oldest beyond the bound.
void KeepNewest(std::deque<uint>& ids, uint id) {
    ids.push_back(id);
    if (ids.size() > DesktopNotices::kKeptNotices) {
        ids.pop_front();
    }
}

}  // namespace

DesktopNotices::DesktopNotices(const QDBusConnection& bus, QObject* parent) : QObject(parent), mBus(bus) {
    if (mBus.isConnected()) {
        mBus.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this,
                     SLOT(OnActionInvoked(uint, QString)));
    }
}

QDBusMessage DesktopNotices::NotifyCall(const QString& summary, const QString& body, const QString& icon,
                                        int durationMs, bool clickable) {
    QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    // The default action's label is not shown: a click on the notice invokes it.
    const QStringList actions = clickable ? QStringList{kDefaultAction, summary} : QStringList();
    notify << QStringLiteral("Corvane") << uint(0) << icon << summary << body << actions << QVariantMap()
           << int(durationMs);
    return notify;
}

void DesktopNotices::Show(const QString& summary, const QString& body, const QString& icon, int durationMs,
                          std::function<void(bool taken)> taken) {
    if (!mBus.isConnected()) {
        Log("[DesktopNotices] No session bus: the notice \"%s\" is not shown\n", summary.toUtf8().constData());
        if (taken) {
            taken(false);
        }
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(
        mBus.asyncCall(NotifyCall(summary, body, icon, durationMs, true), kAnswerTimeoutMs), this);
    ++mUnansweredNotices;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, summary, taken](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<uint> reply = *call;
        call->deleteLater();
        --mUnansweredNotices;
        if (reply.isError()) {
            Log("[DesktopNotices] The desktop's notification service did not take the notice \"%s\": %s\n",
                summary.toUtf8().constData(), reply.error().message().toUtf8().constData());
        } else {
            Taken(reply.value());
        }
        if (mUnansweredNotices == 0) {
            mClicksBeforeTheAnswer.clear();
        }
        if (taken) {
            taken(!reply.isError());
        }
    });
}

void DesktopNotices::Taken(uint id) {
    KeepNewest(mTakenIds, id);
    const auto early = std::find(mClicksBeforeTheAnswer.begin(), mClicksBeforeTheAnswer.end(), id);
    if (early != mClicksBeforeTheAnswer.end()) {
        mClicksBeforeTheAnswer.erase(early);
        emit Clicked();
    }
}

void DesktopNotices::OnActionInvoked(uint id, const QString& action) {
    if (action != kDefaultAction) {
        return;
    }
    if (std::find(mTakenIds.begin(), mTakenIds.end(), id) != mTakenIds.end()) {
        emit Clicked();
    } else if (mUnansweredNotices > 0) {
        // Qt's bus library may deliver the service's signal before its answer to an earlier call: a
        // click right after the notice appeared can come before the answer that gives its id.
        KeepNewest(mClicksBeforeTheAnswer, id);
    }
}

}  // namespace Util
