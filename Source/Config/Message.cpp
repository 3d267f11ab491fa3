#include "Source/Config/Message.h"

namespace Corvane::Config {

Message::Message(const std::string& id, const bool& read, const bool& dismiss, const bool& notificationShown) {
    AddScalar<std::string>("Id", id);
    AddScalar<bool>("Read", read);
    AddScalar<bool>("Dismiss", dismiss);
    AddScalar<bool>("NotificationShown", notificationShown);
}

bool Message::Validate() const {
    return Section::Validate() && !GetId().empty();
}

}  // namespace Corvane::Config
