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

    const std::string& GetId() const { return mId; }
    const QString& GetTitle() const { return mTitle; }
    const QString& GetDescription() const { return mDescription; }
    const QString& GetNotification() const { return mNotification; }
    bool HasNotification() const { return !mNotification.isEmpty(); }
    // Day/month/year of the date, "%d/%d/%d".
    const std::string& GetDateText() const { return mDateText; }
    std::time_t GetTime() const { return mTime; }
    int GetKind() const { return mKind; }

private:
    std::string mId;
    QString mTitle;
    QString mDescription;
    QString mNotification;
    std::string mDateText;
    std::time_t mTime = 0;
    int mKind = 0;
};

}  // namespace Corvane
