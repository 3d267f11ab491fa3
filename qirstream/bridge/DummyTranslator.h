#pragma once

#include "qirstream/model/IMessageTranslator.h"

namespace qirstream {

// The SDK's built-in user texts in English, Dutch and German; any other language gets English,
// and an id without a text gets "Internal error".
class DummyTranslator : public IMessageTranslator {
public:
    explicit DummyTranslator(const std::string& language);
    std::string Translate(std::string idName) override;

private:
    const std::string Language;
};

} // namespace qirstream
