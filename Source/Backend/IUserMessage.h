#pragma once

#include <cstdint>
#include <string>

namespace Backend {

// One message of the message centre.
class IUserMessage {
public:
    virtual ~IUserMessage() = default;
    virtual const std::string& GetId() const = 0;
    virtual const std::wstring& GetTitle() const = 0;
    virtual const std::wstring& GetMessage() const = 0;
    virtual const std::wstring& GetNotification() const = 0;
    virtual const std::string& GetDate() const = 0;
    virtual int64_t GetTime() const = 0;
    virtual int GetKind() const = 0;
    virtual void SetRead(bool read) = 0;
    virtual bool IsRead() const = 0;
    virtual void SetDismissed(bool dismissed) = 0;
    virtual bool IsDismissed() const = 0;
    virtual bool HasNotification() const = 0;
    virtual void SetNotificationShown(bool shown) = 0;
    virtual bool IsNotificationShown() const = 0;
};

}  // namespace Backend
