#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace Corvane::Config {
class Configuration;
}

namespace Corvane {

// Tray image of a system notification.
enum class OSNotificationType { Information = 0, Error = 1, Warning = 2 };

// The settings section the Messaging screen is (the one errors and warnings open).
constexpr int kMessagingSettingsSection = 7;

// Shows system notifications through the tray icon; calls onClick with the given text when the
// user clicks one, and onShown (when given) with whether the notification was shown.
class INotificationClient {
public:
    virtual ~INotificationClient() = default;
    virtual void ShowNotification(const std::string& title, const std::string& message, OSNotificationType type,
                                  int durationMs, const std::function<void(const std::string&)>& onClick,
                                  const std::string& clickText, const std::function<void(bool)>& onShown) = 0;
};

// What the user message manager needs of the application object.
class IUserMessageHost {
public:
    virtual ~IUserMessageHost() = default;
    virtual std::shared_ptr<Config::Configuration> GetConfiguration() = 0;
    virtual bool IsStreaming() = 0;
    // The maker's messaging service; returns whether the fetch was started.
    virtual bool FetchMessages(const std::function<void(bool success, unsigned int count)>& done) = 0;
    virtual void ShowMainWindow() = 0;
    virtual void OpenSettings(int section) = 0;
};

}  // namespace Corvane
