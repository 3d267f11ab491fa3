#pragma once

#include "Source/UI/IUserMessageHost.h"
#include "Source/UI/UIType.h"

#include <QObject>
#include <QString>

namespace Corvane {

class TarvoApp;

// The process-wide signal hub through which objects that do not know each other announce
// application events. The declaration order is the signal index order.
class AppUtil : public QObject {
    Q_OBJECT

public:
    static AppUtil& Instance();

signals:
    void ShowMainWindow();
    void OpenSettings(Corvane::UIType::SettingsSection aSection);
    void ShowOSNotification(QString aTitle, QString aMessage, int32_t aDuration, Corvane::OSNotificationType aType,
                            Corvane::UIType::SettingsSection aSettingsSectionToOpen);
    void ShowOSNotification(QString aTitle, QString aMessage, int32_t aDuration, Corvane::OSNotificationType aType);
    void AppIsInitialized(Corvane::TarvoApp* aApp);
    void AppIsAboutToQuit();
    void ShowWarningMessage(int32_t aMessageId);
    void AppScaleReseted(float aScale);
    void StreamingChanged(bool aIsOn);

private:
    AppUtil() = default;
};

}  // namespace Corvane
