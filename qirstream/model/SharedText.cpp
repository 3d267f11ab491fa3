#include "qirstream/model/SharedText.h"

namespace qirstream {

SharedText::SharedText(const std::string& text)
    : Text(text.empty() ? nullptr : std::make_shared<const std::string>(text))
{
}

const std::string& SharedText::Get() const
{
    static const std::string empty;
    return Text ? *Text : empty;
}

} // namespace qirstream
