#pragma once

#include "Source/Config/Section.h"

namespace Corvane::Config {

// What the user has done with one user message. A record without an identifier is invalid.
class Message : public Core::Config::Section {
public:
    Message() : Message("", false, false, false) {}
    Message(const std::string& id, const bool& read, const bool& dismiss, const bool& notificationShown);

    std::unique_ptr<Core::Config::Field> Clone() const override { return std::make_unique<Message>(*this); }
    bool Validate() const override;

    CORVANE_CONFIG_ACCESSORS(std::string, Id)
    CORVANE_CONFIG_ACCESSORS(bool, Read)
    CORVANE_CONFIG_ACCESSORS(bool, Dismiss)
    CORVANE_CONFIG_ACCESSORS(bool, NotificationShown)
};

}  // namespace Corvane::Config
