#include "Source/UI/NotificationClient.h"

#include "Source/Platform/DesktopNotices.h"
#include "Source/Platform/Log.h"

#include <QString>
#include <QSystemTrayIcon>

namespace UI {

NotificationClient::NotificationClient() = default;
NotificationClient::~NotificationClient() = default;

void NotificationClient::Init(QSystemTrayIcon* trayIcon) {
    mTrayIcon = trayIcon;
    mDesktopNotices = std::make_unique<Util::DesktopNotices>();
    QObject::connect(mDesktopNotices.get(), &Util::DesktopNotices::Clicked, mDesktopNotices.get(),
                     [this] { OnClicked(); });
    if (mTrayIcon == nullptr) {
        Util::Print("[NotificationClient::Init] mTrayIcon is null!\n");
        return;
    }
    mWarningIcon = QIcon(":/UI/Images/Tarvo_TrayIcon_Warning.png");
    mErrorIcon = QIcon(":/UI/Images/Tarvo_TrayIcon_Error.png");
    mInfoIcon = QIcon(":/UI/Images/Tarvo_TrayIcon.png");
    QObject::connect(mTrayIcon, &QSystemTrayIcon::messageClicked, mTrayIcon, [this] { OnClicked(); });
}

void NotificationClient::OnClicked() {
    if (mOnClicked) {
        mOnClicked(mClickData);
    }
}

bool NotificationClient::ShowsItsOwnBalloons() const {
    return mTrayIcon != nullptr && !mTrayIcon->geometry().isEmpty();
}

void NotificationClient::ShowNotification(const std::string& title, const std::string& message, int type,
                                          int durationMs, std::function<void(const std::string&)> onClicked,
                                          const std::string& clickData, const std::function<void(bool)>& onShown) {
    if (mDesktopNotices == nullptr) {
        Util::Print("[NotificationClient::ShowNotification] mTrayIcon is null!\n");
        if (onShown) {
            onShown(false);
        }
        return;
    }
    mOnClicked = std::move(onClicked);
    mClickData = clickData;
    const QString summary = QString::fromStdString(title);
    const QString body = QString::fromStdString(message);
    if (ShowsItsOwnBalloons()) {
        mTrayIcon->showMessage(summary, body, IconForType(type), durationMs);
        if (onShown) {
            onShown(true);
        }
        return;
    }
    mDesktopNotices->Show(summary, body, IconNameForType(type), durationMs, onShown);
}

void NotificationClient::ShowNotification(const std::string& title, const std::string& message,
                                          Corvane::OSNotificationType type, int durationMs,
                                          const std::function<void(const std::string&)>& onClick,
                                          const std::string& clickText, const std::function<void(bool)>& onShown) {
    ShowNotification(title, message, static_cast<int>(type), durationMs, onClick, clickText, onShown);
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

QString NotificationClient::IconNameForType(int type) {
    switch (type) {
    case 0:
        return QStringLiteral("dialog-information");
    case 1:
        return QStringLiteral("dialog-error");
    default:
        return QStringLiteral("dialog-warning");
    }
}

std::shared_ptr<NotificationClient> CreateNotificationClient(QSystemTrayIcon* trayIcon) {
    auto client = std::make_shared<NotificationClient>();
    client->Init(trayIcon);
    return client;
}

}  // namespace UI
