#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <cstddef>
#include <deque>
#include <functional>

namespace Util {

// The desktop's notification service (org.freedesktop.Notifications) on a bus, the session bus by
// default. Tells whether the service took a notice, and when the user clicked one of the notices it
// took (the newest kKeptNotices of them: a click on an older one is no longer heard).
class DesktopNotices : public QObject {
    Q_OBJECT
public:
    // How long the service may take to answer; a notice it has not taken by then counts as not shown.
    static constexpr int kAnswerTimeoutMs = 5000;
    static constexpr size_t kKeptNotices = 32;

    explicit DesktopNotices(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // The service's call that shows one notice; a clickable one offers the default action (a
    // click on the notice).
    static QDBusMessage NotifyCall(const QString& summary, const QString& body, const QString& icon, int durationMs,
                                   bool clickable);

    // Asks the service to show a clickable notice. `taken` is called later, on this object's thread:
    // true once the service took the notice; false when the bus has no such service, the service
    // refused the notice or did not answer in time.
    void Show(const QString& summary, const QString& body, const QString& icon, int durationMs,
              std::function<void(bool taken)> taken);

signals:
    // The user clicked one of the notices.
    void Clicked();

private slots:
    void OnActionInvoked(uint id, const QString& action);

private:
    // A notice the service took: a click on it is heard from now on, also one that came before.
    void Taken(uint id);

    QDBusConnection mBus;
    // The ids the service gave the notices it took, newest last.
    std::deque<uint> mTakenIds;
    // Notices asked for whose answer has not come, and the clicks heard meanwhile on notices of
    // unknown id (one of them may be the notice whose answer is still on its way).
    int mUnansweredNotices = 0;
    std::deque<uint> mClicksBeforeTheAnswer;
};

}  // namespace Util
