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

    const std::string& GetId() const override { return mId; }
    const std::wstring& GetTitle() const override { return mTitle; }
    const std::wstring& GetMessage() const override { return mMessage; }
    const std::wstring& GetNotification() const override { return mNotification; }
    const std::string& GetDate() const override { return mDateText; }
    int64_t GetTime() const override { return mTime; }
    int GetKind() const override { return mKind; }
    void SetRead(bool read) override { mRead = read; }
    bool IsRead() const override { return mRead; }
    void SetDismissed(bool dismissed) override { mDismissed = dismissed; }
    bool IsDismissed() const override { return mDismissed; }
    bool HasNotification() const override { return mHasNotification; }
    void SetNotificationShown(bool shown) override { mNotificationShown = shown; }
    bool IsNotificationShown() const override { return mNotificationShown; }

private:
    void ReadDate(const std::string& date);
    void ReadContent(const std::string& content);

    std::string mId;
    std::wstring mTitle;
    std::wstring mMessage;
    std::wstring mNotification;
    std::string mDateText;
    int64_t mTime = 0;
    int mKind = 0;
    bool mRead = false;
    bool mDismissed = false;
    bool mHasNotification = false;
    bool mNotificationShown = false;
};

}  // namespace Backend
