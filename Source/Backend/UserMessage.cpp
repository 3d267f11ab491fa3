#include "Source/Backend/UserMessage.h"

#include "Source/Platform/TextConversions.h"

#include <rapidjson/document.h>

#include <cstdio>
#include <ctime>

namespace Backend {

UserMessage::UserMessage(const std::string& id, const std::wstring& title, const std::string& content,
                         const std::string& date, int kind)
    : mId(id), mTitle(title), mKind(kind) {
    ReadDate(date);
    ReadContent(content);
}

std::shared_ptr<IUserMessage> UserMessage::Create(const std::string& id, const std::wstring& title,
                                                  const std::string& content, const std::string& date, int kind) {
    return std::make_shared<UserMessage>(id, title, content, date, kind);
}

void UserMessage::ReadDate(const std::string& date) {
    std::tm parsed{};
    ::strptime(date.c_str(), "%Y-%m-%d %H:%M:%S", &parsed);
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    ::localtime_r(&now, &today);
    const bool midnight = parsed.tm_hour == 0 && parsed.tm_min == 0 && parsed.tm_sec == 0;
    const bool isToday =
        parsed.tm_year == today.tm_year && parsed.tm_mon == today.tm_mon && parsed.tm_mday == today.tm_mday;
    if (midnight && isToday) {
        mTime = static_cast<int64_t>(now);
    } else {
        std::tm local = parsed;
        local.tm_isdst = 0;
        mTime = static_cast<int64_t>(std::mktime(&local));
    }
    char text[48];
    std::snprintf(text, sizeof(text), "%d/%d/%d", parsed.tm_mday, parsed.tm_mon + 1, parsed.tm_year + 1900);
    mDateText = text;
}

void UserMessage::ReadContent(const std::string& content) {
    std::string text = content;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    if (document.HasParseError() || !document.IsObject())
        return;
    auto message = document.FindMember("Message");
    auto notification = document.FindMember("Notification");
    if (message == document.MemberEnd() || notification == document.MemberEnd())
        return;
    if (!message->value.IsString())
        return;
    mMessage = Util::ToWide(message->value.GetString());
    if (notification->value.IsString()) {
        mNotification = Util::ToWide(notification->value.GetString());
        mHasNotification = true;
    }
}

}  // namespace Backend
