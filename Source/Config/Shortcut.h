#pragma once

#include "Source/Config/List.h"
#include "Source/Config/Section.h"

namespace Corvane::Config {

// One global keyboard shortcut: a fixed name and three key codes (0 for an empty slot).
class Shortcut : public Core::Config::Section {
public:
    // Empty name and no keys: the element prototype of the shortcut list.
    Shortcut();
    Shortcut(const std::string& name, const Core::Config::Field& keys);

    std::unique_ptr<Core::Config::Field> Clone() const override { return std::make_unique<Shortcut>(*this); }

    CORVANE_CONFIG_ACCESSORS(std::string, Name)

    using Keys = Core::Config::List<Core::Config::Scalar<unsigned int>>;
    Keys& GetKeys() { return GetChildAs<Keys>("Keys"); }
    const Keys& GetKeys() const { return GetChildAs<Keys>("Keys"); }
};

}  // namespace Corvane::Config
