#include "Source/UI/UserMessageManager.h"

#include "Source/UI/AppUtil.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QTimer>

#include <ctime>

#include "Source/Backend/UserMessage.h"
#include "Source/Config/Configuration.h"
#include "Source/Platform/Executor.h"

namespace Corvane {

namespace {

constexpr double kWeekSeconds = 604800.0;
constexpr double kMonthSeconds = 2678400.0;
constexpr int kTemporaryKind = 2;

QString Translated(const char* source) {
    return QCoreApplication::translate("Corvane::UserMessageManager", source);
}

std::string LocalTimeText(std::time_t time) {
    std::tm local{};
    ::localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Fills a printf-style registry text: each "%s" or "%d" takes the next argument as text, "%%" is
// a percent sign. Nothing of the format can read memory it was not given.
QString FillFormat(const QString& format, const QStringList& arguments) {
    QString result;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            const QChar conversion = format[i + 1];
            if (conversion == '%') {
                result += '%';
                ++i;
                continue;
            }
            if (conversion == 's' || conversion == 'd') {
                result += next < arguments.size() ? arguments[next] : QString();
                ++next;
                ++i;
                continue;
            }
        }
        result += format[i];
    }
    return result;
}

QStringList Escaped(const QStringList& arguments) {
    QStringList escaped;
    for (const QString& argument : arguments) {
        escaped.append(argument.toHtmlEscaped());
    }
    return escaped;
}

}  // namespace

UserMessageManager::UserMessageManager(QObject* parent) : QObject(parent) {
    setObjectName("UserMessageManager");
}

UserMessageManager::~UserMessageManager() {
    qDeleteAll(mWeekMessages);
    qDeleteAll(mMonthMessages);
}

void UserMessageManager::Init(QQmlContext* context, const std::shared_ptr<IUserMessageHost>& host,
                              const std::shared_ptr<INotificationClient>& notifications,
                              const std::shared_ptr<Util::Executor>& executor) {
    mContext = context;
    mHost = host;
    mNotifications = notifications;
    mExecutor = executor;
    connect(this, &UserMessageManager::WarningMessageChanged, this, &UserMessageManager::OnWarningMessageChanged);
    connect(this, &UserMessageManager::ErrorMessageChanged, this, &UserMessageManager::OnErrorMessageChanged);
    ConnectToTheHub();
    if (mContext) {
        mContext->setContextProperty("usrmsg", this);
    }
    Publish("modelWeekMessage", mWeekMessages);
    Publish("modelMonthMessage", mMonthMessages);
}

void UserMessageManager::ConnectToTheHub() {
    AppUtil* hub = &AppUtil::Instance();
    connect(
        hub,
        qOverload<QString, QString, int32_t, OSNotificationType, UIType::SettingsSection>(&AppUtil::ShowOSNotification),
        this,
        [this](const QString& title, const QString& message, int32_t duration, OSNotificationType type,
               UIType::SettingsSection section) {
            OnShowOSNotification(title, message, duration, static_cast<int>(type), section);
        });
    connect(hub, qOverload<QString, QString, int32_t, OSNotificationType>(&AppUtil::ShowOSNotification), this,
            [this](const QString& title, const QString& message, int32_t duration, OSNotificationType type) {
                OnShowOSNotification(title, message, duration, static_cast<int>(type), UIType::Messaging);
            });
    connect(hub, &AppUtil::AppIsAboutToQuit, this, &UserMessageManager::OnAppIsAboutToQuit);
}

int UserMessageManager::AddErrorMessage(const QString& text) {
    mErrorTexts.push_back(text);
    return static_cast<int>(mErrorTexts.size()) - 1;
}

int UserMessageManager::AddWarningMessage(const QString& text) {
    mWarningTexts.push_back(text);
    return static_cast<int>(mWarningTexts.size()) - 1;
}

QString UserMessageManager::GetErrorText(int index) const {
    return index >= 0 && index < static_cast<int>(mErrorTexts.size()) ? mErrorTexts[static_cast<size_t>(index)]
                                                                      : QString();
}

QString UserMessageManager::GetWarningText(int index) const {
    return index >= 0 && index < static_cast<int>(mWarningTexts.size()) ? mWarningTexts[static_cast<size_t>(index)]
                                                                        : QString();
}

void UserMessageManager::ShowErrorMessage(int index, bool showNotification) {
    if (index != mCurrentError) {
        const QString text = GetErrorText(index);
        mErrorMessage = text;
        emit ErrorMessageChanged();
        if (showNotification) {
            ShowOSNotification(Translated("L-Error"), text, kNotificationDurationMs, OSNotificationType::Error,
                               kMessagingSettingsSection, false);
        }
        AddTempMessage(Translated("L-Error"), text, false, true);
    }
    mCurrentError = index;
}

void UserMessageManager::ShowWarningMessage(int index, bool showNotification, const QStringList& arguments) {
    if (index != mCurrentWarning) {
        const QString format = GetWarningText(index);
        // The label and the history show rich text: arguments (light names...) go in escaped.
        const QString richText = FillFormat(format, Escaped(arguments));
        mWarningMessage = richText;
        emit WarningMessageChanged();
        if (showNotification) {
            ShowOSNotification(Translated("L-Warning"), FillFormat(format, arguments), kNotificationDurationMs,
                               OSNotificationType::Warning, kMessagingSettingsSection, false);
        }
        AddTempMessage(Translated("L-Warning"), richText, false, true);
    }
    mCurrentWarning = index;
}

void UserMessageManager::ClearErrorMessage(int index) {
    if (index == mCurrentError) {
        mErrorMessage.clear();
        emit ErrorMessageChanged();
    }
}

void UserMessageManager::ClearWarningMessage(int index) {
    if (index == mCurrentWarning) {
        mWarningMessage.clear();
        emit WarningMessageChanged();
    }
}

void UserMessageManager::OnErrorMessageChanged() {
    if (mErrorMessage.isEmpty()) {
        mCurrentError = -1;
    }
}

void UserMessageManager::OnWarningMessageChanged() {
    if (mWarningMessage.isEmpty()) {
        mCurrentWarning = -1;
    }
}

void UserMessageManager::ShowYesNoMessage(const QString& question, const std::function<void(bool)>& answer) {
    mYesNoAnswer = answer;
    mYesNoMessage = question;
    emit YesNoMessageChanged();
}

void UserMessageManager::onYesNoMessageAnswer(bool aAnwser) {
    if (mYesNoAnswer) {
        mYesNoAnswer(aAnwser);
    }
}

void UserMessageManager::ShowOSNotification(const QString& title, const QString& message, int durationMs,
                                            OSNotificationType type, int settingsSection, bool addToLists,
                                            const std::function<void(bool)>& onShown) {
    if (!mNotifications && onShown) {
        onShown(false);
    }
    if (mNotifications) {
        std::weak_ptr<int> alive = mAlive;
        std::shared_ptr<Util::Executor> executor = mExecutor;
        std::shared_ptr<IUserMessageHost> host = mHost;
        mNotifications->ShowNotification(
            title.toStdString(), message.toStdString(), type, durationMs,
            [alive, executor, host, settingsSection](const std::string&) {
                if (!executor || !host) {
                    return;
                }
                executor->QueueTask([alive, host, settingsSection] {
                    if (alive.expired()) {
                        return;
                    }
                    host->ShowMainWindow();
                    QTimer::singleShot(kOpenSettingsDelayMs,
                                       [host, settingsSection] { host->OpenSettings(settingsSection); });
                });
            },
            std::string(), onShown);
    }
    if (addToLists) {
        // Any part may raise a notification with outside text; the history shows rich text.
        AddTempMessage(title, message.toHtmlEscaped(), false, true);
    }
}

void UserMessageManager::OnShowOSNotification(QString aTitle, QString aMessage, int aDuration, int aType,
                                              int aSettingsSectionToOpen) {
    ShowOSNotification(aTitle, aMessage, aDuration, static_cast<OSNotificationType>(aType), aSettingsSectionToOpen,
                       true);
}

void UserMessageManager::AddTempMessage(const QString& title, const QString& message, bool append, bool republish) {
    if (!mExecutor) {
        return;
    }
    std::weak_ptr<int> alive = mAlive;
    mExecutor->QueueTask([this, alive, title, message, append, republish] {
        if (!alive.expired()) {
            AddTemporaryRecord(title, message, append, republish);
        }
    });
}

void UserMessageManager::AddTemporaryRecord(const QString& title, const QString& message, bool append, bool republish) {
    // Ids come from a running counter: ids made from the number of records held would repeat once
    // the oldest is dropped, and dismissing one would then remove several.
    const std::string id = "temp" + std::to_string(mNextTemporaryId++);
    QJsonObject json;
    json["Message"] = message;
    json["Notification"] = QString();
    const std::string text = QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString();
    auto record =
        Backend::UserMessage::Create(id, title.toStdWString(), text, LocalTimeText(std::time(nullptr)), kTemporaryKind);
    record->SetNotificationShown(true);
    record->SetRead(true);
    if (!Place(record, append, republish)) {
        return;
    }
    if (static_cast<int>(mTemporaryRecords.size()) >= kMaximumTemporaryMessages) {
        const std::string oldest = mTemporaryRecords.front()->GetId();
        for (ObjectList* list : {&mWeekMessages, &mMonthMessages}) {
            for (int i = 0; i < list->size(); ++i) {
                if (static_cast<MessageDataObject*>(list->at(i))->GetRecord()->GetId() == oldest) {
                    RemoveObject(*list, i);
                    break;
                }
            }
        }
        mTemporaryRecords.erase(mTemporaryRecords.begin());
    }
    mTemporaryRecords.push_back(record);
}

bool UserMessageManager::Place(const std::shared_ptr<Backend::IUserMessage>& record, bool append, bool republish) {
    const double age = std::difftime(std::time(nullptr), record->GetTime());
    ObjectList* list = nullptr;
    if (age <= kWeekSeconds) {
        list = &mWeekMessages;
    } else if (age <= kMonthSeconds) {
        list = &mMonthMessages;
    } else {
        return false;
    }
    auto* object = new MessageDataObject(record);
    if (append) {
        list->append(object);
    } else {
        list->prepend(object);
    }
    if (republish) {
        Publish(ListName(list), *list);
    }
    return true;
}

const char* UserMessageManager::ListName(const ObjectList* list) const {
    return list == &mWeekMessages ? "modelWeekMessage" : "modelMonthMessage";
}

void UserMessageManager::Publish(const char* name, const ObjectList& list) {
    if (mContext) {
        mContext->setContextProperty(name, QVariant::fromValue(list));
    }
}

// QML drops its delegates when the empty list is published, before the object goes.
void UserMessageManager::RemoveObject(ObjectList& list, int position) {
    Publish(ListName(&list), ObjectList());
    delete list.takeAt(position);
    Publish(ListName(&list), list);
}

void UserMessageManager::MarkDismissed(const std::string& id) {
    if (mHost) {
        const auto configuration = mHost->GetConfiguration();
        auto& history = configuration->GetAppConfig().GetNotificationHistory();
        for (size_t i = 0; i < history.Size(); ++i) {
            if (history[i].GetId() == id) {
                history[i].SetDismiss(true);
                break;
            }
        }
    }
    std::erase_if(mTemporaryRecords, [&](const auto& record) { return record->GetId() == id; });
}

void UserMessageManager::onClearMessage(QString aId) {
    const std::string id = aId.toStdString();
    for (ObjectList* list : {&mWeekMessages, &mMonthMessages}) {
        for (int i = 0; i < list->size(); ++i) {
            if (static_cast<MessageDataObject*>(list->at(i))->GetRecord()->GetId() == id) {
                MarkDismissed(id);
                RemoveObject(*list, i);
                return;
            }
        }
    }
}

void UserMessageManager::ClearAll(ObjectList& list) {
    const ObjectList objects = list;
    for (QObject* object : objects) {
        MarkDismissed(static_cast<MessageDataObject*>(object)->GetRecord()->GetId());
    }
    list.clear();
    Publish(ListName(&list), list);
    qDeleteAll(objects);
}

void UserMessageManager::onClearAllWeekMessages() {
    ClearAll(mWeekMessages);
}

void UserMessageManager::onClearAllMonthMessages() {
    ClearAll(mMonthMessages);
}

void UserMessageManager::StartNotificationCheck(int periodSeconds, bool checkNow) {
    if (mCheckTimer == nullptr) {
        mCheckTimer = new QTimer(this);
        mCheckTimer->setObjectName("NotificationCheckTimer");
        connect(mCheckTimer, &QTimer::timeout, this, &UserMessageManager::OnCheckForNotification);
    }
    mCheckPeriodSeconds = periodSeconds;
    if (checkNow) {
        OnCheckForNotification();
    } else {
        mCheckTimer->start(periodSeconds * 1000);
    }
}

void UserMessageManager::StopNotificationCheck() {
    if (mCheckTimer != nullptr) {
        mCheckTimer->stop();
    }
}

void UserMessageManager::OnCheckForNotification() {
    if (!mHost || !mHost->GetConfiguration()->GetAppConfig().GetNotificationEnabled() || mHost->IsStreaming()) {
        return;
    }
    if (mCheckTimer != nullptr) {
        mCheckTimer->stop();
    }
    mHost->FetchMessages([](bool, unsigned int) {});
}

void UserMessageManager::SetErrorMessage(const QString& text) {
    mErrorMessage = text;
    emit ErrorMessageChanged();
}

void UserMessageManager::SetWarningMessage(const QString& text) {
    mWarningMessage = text;
    emit WarningMessageChanged();
}

void UserMessageManager::SetYesNoMessage(const QString& text) {
    mYesNoMessage = text;
    emit YesNoMessageChanged();
}

void UserMessageManager::SetUnreadMessages(bool unread) {
    if (mUnreadMessages == unread) {
        return;
    }
    mUnreadMessages = unread;
    emit UnreadMessagesChanged();
    if (!unread) {
        if (mHost) {
            const auto configuration = mHost->GetConfiguration();
            auto& history = configuration->GetAppConfig().GetNotificationHistory();
            for (size_t i = 0; i < history.Size(); ++i) {
                history[i].SetRead(true);
            }
        }
        if (mUnreadMessagesCount != 0) {
            mUnreadMessagesCount = 0;
            emit UnreadMessagesCountChanged();
        }
    }
}

void UserMessageManager::SetUnreadMessagesCount(int count) {
    if (mUnreadMessagesCount != count) {
        mUnreadMessagesCount = count;
        emit UnreadMessagesCountChanged();
    }
}

void UserMessageManager::OnAppIsAboutToQuit() {
    mContext = nullptr;
}

}  // namespace Corvane
