#pragma once

#include <memory>
#include <string>

namespace qirstream {

// A text that never changes once made, held by every copy of a record at the cost of one: a lamp's
// model, archetype and version 1 id are held by each zone, scene and area that names the lamp.
class SharedText {
public:
    SharedText() = default;
    explicit SharedText(const std::string& text);

    const std::string& Get() const;

private:
    std::shared_ptr<const std::string> Text;
};

} // namespace qirstream
