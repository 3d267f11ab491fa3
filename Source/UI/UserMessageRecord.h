#pragma once

#include <QString>

#include <ctime>
#include <memory>
#include <string>

namespace Corvane {

// One message of the history lists: made from its id, title, JSON text ({"Message": ..., "Notification": ...}),
// local date "%Y-%m-%d %H:%M:%S" and kind. The record never changes once made.
class UserMessageRecord {
public:
    static std::shared_ptr<UserMessageRecord> Create(const std::string& id, const QString& title,
                                                     const std::string& jsonText, const std::string& date, int kind);

    const std::string& GetId() const { return m_id; }
    const QString& GetTitle() const { return m_title; }
    const QString& GetDescription() const { return m_description; }
    const QString& GetNotification() const { return m_notification; }
    bool HasNotification() const { return !m_notification.isEmpty(); }
    // Day/month/year of the date, "%d/%d/%d".
    const std::string& GetDateText() const { return m_dateText; }
    std::time_t GetTime() const { return m_time; }
    int GetKind() const { return m_kind; }

private:
    std::string m_id;
    QString m_title;
    QString m_description;
    QString m_notification;
    std::string m_dateText;
    std::time_t m_time = 0;
    int m_kind = 0;
};

}  // namespace Corvane
