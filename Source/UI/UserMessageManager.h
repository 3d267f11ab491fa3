#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "Source/UI/IUserMessageHost.h"
#include "Source/UI/MessageDataObject.h"

class QQmlContext;
class QTimer;

namespace Util {
class Executor;
}

namespace Corvane {

// The one place that tells the user about errors, warnings and questions ("usrmsg"): registries of
// error and warning texts raised by index, the error, warning and yes/no texts shown now, system
// notifications, and the message history of this week and this month ("modelWeekMessage",
// "modelMonthMessage"). Texts from outside (warning arguments, messages) reach rich-text labels only
// HTML-escaped.
class UserMessageManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString errorMessage READ GetErrorMessage WRITE SetErrorMessage NOTIFY ErrorMessageChanged)
    Q_PROPERTY(QString warningMessage READ GetWarningMessage WRITE SetWarningMessage NOTIFY WarningMessageChanged)
    Q_PROPERTY(QString yesNoMessage READ GetYesNoMessage WRITE SetYesNoMessage NOTIFY YesNoMessageChanged)
    Q_PROPERTY(bool unreadMessages READ GetUnreadMessages WRITE SetUnreadMessages NOTIFY UnreadMessagesChanged)
    Q_PROPERTY(int unreadMessagesCount READ GetUnreadMessagesCount WRITE SetUnreadMessagesCount NOTIFY
                   UnreadMessagesCountChanged)

public:
    static constexpr int kMaximumTemporaryMessages = 5;
    static constexpr int kNotificationDurationMs = 5000;
    static constexpr int kOpenSettingsDelayMs = 30;

    explicit UserMessageManager(QObject* parent = nullptr);
    ~UserMessageManager() override;

    void Init(QQmlContext* context, const std::shared_ptr<IUserMessageHost>& host,
              const std::shared_ptr<INotificationClient>& notifications,
              const std::shared_ptr<Util::Executor>& executor);

    int AddErrorMessage(const QString& text);
    int AddWarningMessage(const QString& text);
    QString GetErrorText(int index) const;
    QString GetWarningText(int index) const;

    void ShowErrorMessage(int index, bool showNotification);
    // The registered text's "%s" and "%d" conversions take the arguments in order, as texts.
    void ShowWarningMessage(int index, bool showNotification, const QStringList& arguments = {});
    void ClearErrorMessage(int index);
    void ClearWarningMessage(int index);
    void ShowYesNoMessage(const QString& question, const std::function<void(bool)>& answer);
    // `onShown` (when given) learns on the GUI thread whether the desktop showed the notification.
    void ShowOSNotification(const QString& title, const QString& message, int durationMs, OSNotificationType type,
                            int settingsSection, bool addToLists, const std::function<void(bool)>& onShown = {});
    void AddTempMessage(const QString& title, const QString& message, bool append, bool republish);
    void StartNotificationCheck(int periodSeconds, bool checkNow);
    void StopNotificationCheck();

    const QString& GetErrorMessage() const { return mErrorMessage; }
    const QString& GetWarningMessage() const { return mWarningMessage; }
    const QString& GetYesNoMessage() const { return mYesNoMessage; }
    bool GetUnreadMessages() const { return mUnreadMessages; }
    int GetUnreadMessagesCount() const { return mUnreadMessagesCount; }
    void SetErrorMessage(const QString& text);
    void SetWarningMessage(const QString& text);
    void SetYesNoMessage(const QString& text);
    void SetUnreadMessages(bool unread);
    void SetUnreadMessagesCount(int count);

    Q_INVOKABLE void onClearAllWeekMessages();
    Q_INVOKABLE void onClearAllMonthMessages();
    Q_INVOKABLE void onClearMessage(QString aId);
    Q_INVOKABLE void onYesNoMessageAnswer(bool aAnwser);

signals:
    void ErrorMessageChanged();
    void WarningMessageChanged();
    void UnreadMessagesChanged();
    void UnreadMessagesCountChanged();
    void YesNoMessageChanged();

public slots:
    void OnWarningMessageChanged();
    void OnErrorMessageChanged();
    void OnCheckForNotification();
    void OnShowOSNotification(QString aTitle, QString aMessage, int aDuration, int aType, int aSettingsSectionToOpen);
    void OnAppIsAboutToQuit();

private:
    using ObjectList = QList<QObject*>;

    // The hub's system notifications and its quit.
    void ConnectToTheHub();

    void AddTemporaryRecord(const QString& title, const QString& message, bool append, bool republish);
    bool Place(const std::shared_ptr<Backend::IUserMessage>& record, bool append, bool republish);
    void Publish(const char* name, const ObjectList& list);
    const char* ListName(const ObjectList* list) const;
    void RemoveObject(ObjectList& list, int position);
    void MarkDismissed(const std::string& id);
    void ClearAll(ObjectList& list);

    QPointer<QQmlContext> mContext;
    std::shared_ptr<IUserMessageHost> mHost;
    std::shared_ptr<INotificationClient> mNotifications;
    std::shared_ptr<Util::Executor> mExecutor;
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
    QString mErrorMessage;
    QString mWarningMessage;
    QString mYesNoMessage;
    std::vector<QString> mErrorTexts;
    std::vector<QString> mWarningTexts;
    int mCurrentError = -1;
    int mCurrentWarning = -1;
    QTimer* mCheckTimer = nullptr;
    int mCheckPeriodSeconds = 0;
    ObjectList mWeekMessages;
    ObjectList mMonthMessages;
    std::vector<std::shared_ptr<Backend::IUserMessage>> mTemporaryRecords;
    unsigned long mNextTemporaryId = 0;
    bool mUnreadMessages = false;
    int mUnreadMessagesCount = 0;
    std::function<void(bool)> mYesNoAnswer;
};

}  // namespace Corvane
