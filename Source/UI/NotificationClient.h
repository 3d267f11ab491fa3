#pragma once

#include "Source/UI/IUserMessageHost.h"

#include <QIcon>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QSystemTrayIcon;

namespace Util {
class DesktopNotices;
}

namespace UI {

// Shows the program's system notifications: information, error and warning, each with its own
// picture. An icon embedded in an X tray shows them as its own balloon messages; otherwise, and
// without a tray icon, they go to the desktop's notification service, which may be absent or refuse
// them. Only the newest message's click callback is kept: a click on an older message that is still
// visible calls the newest one. GUI thread only.
class NotificationClient : public Corvane::INotificationClient {
public:
    NotificationClient();
    ~NotificationClient() override;
    NotificationClient(const NotificationClient&) = delete;
    NotificationClient& operator=(const NotificationClient&) = delete;

    // type: 0 information, 1 error, any other value warning. Only logs before Init.
    // `onShown` (when given) learns whether the message was shown: at once for a balloon, once the
    // notification service answered otherwise.
    void ShowNotification(const std::string& title, const std::string& message, int type, int durationMs,
                          std::function<void(const std::string&)> onClicked, const std::string& clickData,
                          const std::function<void(bool)>& onShown = {});
    void ShowNotification(const std::string& title, const std::string& message, Corvane::OSNotificationType type,
                          int durationMs, const std::function<void(const std::string&)>& onClick,
                          const std::string& clickText, const std::function<void(bool)>& onShown) override;
    // The icon the messages are shown on (not owned); null when the program has none.
    void Init(QSystemTrayIcon* trayIcon);

    // The picture a message of this type is shown with, and the desktop's icon name for it.
    const QIcon& IconForType(int type) const;
    static QString IconNameForType(int type);

private:
    // An icon embedded in an X tray has a place on the screen, and Qt draws its messages beside it;
    // an icon a D-Bus tray host shows has none, and Qt would hand its messages to the notification
    // service without learning whether it took them.
    bool ShowsItsOwnBalloons() const;
    void OnClicked();

    QSystemTrayIcon* mTrayIcon = nullptr;
    std::unique_ptr<Util::DesktopNotices> mDesktopNotices;
    QIcon mWarningIcon;
    QIcon mErrorIcon;
    QIcon mInfoIcon;
    std::function<void(const std::string&)> mOnClicked;
    std::string mClickData;
};

// A client already initialised with the tray icon.
std::shared_ptr<NotificationClient> CreateNotificationClient(QSystemTrayIcon* trayIcon);

}  // namespace UI
