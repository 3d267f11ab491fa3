#include "Source/UI/NotificationClient.h"

#include "Source/Platform/Log.h"

#include <QString>
#include <QSystemTrayIcon>

namespace UI {

NotificationClient::~NotificationClient() = default;

void NotificationClient::Init(QSystemTrayIcon* trayIcon) {
    mTrayIcon = trayIcon;
    if (mTrayIcon == nullptr) {
        Util::Print("[NotificationClient::Init] mTrayIcon is null!");
        return;
    }
    mWarningIcon = QIcon(":/UI/Images/Tarvo_TrayIcon_Warning.png");
    mErrorIcon = QIcon(":/UI/Images/Tarvo_TrayIcon_Error.png");
    mInfoIcon = QIcon(":/UI/Images/Tarvo_TrayIcon.png");
    QObject::connect(mTrayIcon, &QSystemTrayIcon::messageClicked, mTrayIcon, [this] {
        if (mOnClicked) {
            mOnClicked(mClickData);
        }
    });
}

void NotificationClient::ShowNotification(const std::string& title, const std::string& message, int type,
                                          int durationMs, std::function<void(const std::string&)> onClicked,
                                          const std::string& clickData) {
    if (mTrayIcon == nullptr) {
        Util::Print("[NotificationClient::ShowNotification] mTrayIcon is null!");
        return;
    }
    mOnClicked = std::move(onClicked);
    mClickData = clickData;
    mTrayIcon->showMessage(QString::fromStdString(title), QString::fromStdString(message), IconForType(type),
                           durationMs);
}

void NotificationClient::ShowNotification(const std::string& title, const std::string& message,
                                          Corvane::OSNotificationType type, int durationMs,
                                          const std::function<void(const std::string&)>& onClick,
                                          const std::string& clickText) {
    ShowNotification(title, message, static_cast<int>(type), durationMs, onClick, clickText);
}

const QIcon& NotificationClient::IconForType(int type) const {
    switch (type) {
    case 0:
        return mInfoIcon;
    case 1:
        return mErrorIcon;
    default:
        return mWarningIcon;
    }
}

std::shared_ptr<NotificationClient> CreateNotificationClient(QSystemTrayIcon* trayIcon) {
    auto client = std::make_shared<NotificationClient>();
    client->Init(trayIcon);
    return client;
}

}  // namespace UI
