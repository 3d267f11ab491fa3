#include "Source/UI/UserMessageRecord.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace Corvane {

std::shared_ptr<UserMessageRecord> UserMessageRecord::Create(const std::string& id, const QString& title,
                                                             const std::string& jsonText, const std::string& date,
                                                             int kind) {
    auto record = std::make_shared<UserMessageRecord>();
    record->mId = id;
    record->mTitle = title;
    record->mKind = kind;

    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(jsonText)).object();
    record->mDescription = json.value("Message").toString();
    record->mNotification = json.value("Notification").toString();

    std::tm parsed{};
    parsed.tm_isdst = -1;
    if (::strptime(date.c_str(), "%Y-%m-%d %H:%M:%S", &parsed) != nullptr) {
        std::time_t now = std::time(nullptr);
        std::tm today{};
        ::localtime_r(&now, &today);
        const bool midnight = parsed.tm_hour == 0 && parsed.tm_min == 0 && parsed.tm_sec == 0;
        const bool isToday = parsed.tm_year == today.tm_year && parsed.tm_yday == today.tm_yday;
        record->mTime = midnight && isToday ? now : std::mktime(&parsed);
        char text[32];
        std::snprintf(text, sizeof(text), "%d/%d/%d", parsed.tm_mday, parsed.tm_mon + 1, parsed.tm_year + 1900);
        record->mDateText = text;
    }
    return record;
}

}  // namespace Corvane
