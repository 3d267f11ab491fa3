#pragma once

#include "Source/Backend/IUserMessage.h"

#include <memory>

namespace Backend {

// A message built from a "%Y-%m-%d %H:%M:%S" date and a JSON content holding "Message" and
// "Notification" texts.
class UserMessage : public IUserMessage {
public:
    UserMessage(const std::string& id, const std::wstring& title, const std::string& content, const std::string& date,
                int kind);
    static std::shared_ptr<IUserMessage> Create(const std::string& id, const std::wstring& title,
                                                const std::string& content, const std::string& date, int kind);

    const std::string& GetId() const override { return m_id; }
    const std::wstring& GetTitle() const override { return m_title; }
    const std::wstring& GetMessage() const override { return m_message; }
    const std::wstring& GetNotification() const override { return m_notification; }
    const std::string& GetDate() const override { return m_dateText; }
    int64_t GetTime() const override { return m_time; }
    int GetKind() const override { return m_kind; }
    void SetRead(bool read) override { m_read = read; }
    bool IsRead() const override { return m_read; }
    void SetDismissed(bool dismissed) override { m_dismissed = dismissed; }
    bool IsDismissed() const override { return m_dismissed; }
    bool HasNotification() const override { return m_hasNotification; }
    void SetNotificationShown(bool shown) override { m_notificationShown = shown; }
    bool IsNotificationShown() const override { return m_notificationShown; }

private:
    void ReadDate(const std::string& date);
    void ReadContent(const std::string& content);

    std::string m_id;
    std::wstring m_title;
    std::wstring m_message;
    std::wstring m_notification;
    std::string m_dateText;
    int64_t m_time = 0;
    int m_kind = 0;
    bool m_read = false;
    bool m_dismissed = false;
    bool m_hasNotification = false;
    bool m_notificationShown = false;
};

}  // namespace Backend
