#pragma once

#include "Source/UI/IUserMessageHost.h"

#include <QIcon>

#include <functional>
#include <memory>
#include <string>

class QSystemTrayIcon;

namespace UI {

// Shows the program's system notifications as balloon messages of the tray icon: information,
// error and warning, each with its own picture. Only the newest message's click callback is kept:
// a click on an older message that is still visible calls the newest one. GUI thread only.
class NotificationClient : public Corvane::INotificationClient {
public:
    NotificationClient() = default;
    ~NotificationClient() override;
    NotificationClient(const NotificationClient&) = delete;
    NotificationClient& operator=(const NotificationClient&) = delete;

    // type: 0 information, 1 error, any other value warning. Only logs while there is no tray icon.
    void ShowNotification(const std::string& title, const std::string& message, int type, int durationMs,
                          std::function<void(const std::string&)> onClicked, const std::string& clickData);
    void ShowNotification(const std::string& title, const std::string& message, Corvane::OSNotificationType type,
                          int durationMs, const std::function<void(const std::string&)>& onClick,
                          const std::string& clickText) override;
    // The icon the messages are shown on (not owned); null only logs.
    void Init(QSystemTrayIcon* trayIcon);

    // The picture a message of this type is shown with.
    const QIcon& IconForType(int type) const;

private:
    QSystemTrayIcon* mTrayIcon = nullptr;
    QIcon mWarningIcon;
    QIcon mErrorIcon;
    QIcon mInfoIcon;
    std::function<void(const std::string&)> mOnClicked;
    std::string mClickData;
};

// A client already initialised with the tray icon.
std::shared_ptr<NotificationClient> CreateNotificationClient(QSystemTrayIcon* trayIcon);

}  // namespace UI
