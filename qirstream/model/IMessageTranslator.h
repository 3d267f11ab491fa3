#pragma once

#include <string>

namespace qirstream {

// Turns the name of a feedback-message id into a user text.
class IMessageTranslator {
public:
    virtual ~IMessageTranslator() = default;
    virtual std::string Translate(std::string idName) = 0;
};

} // namespace qirstream
