#pragma once

#include "Source/Config/List.h"
#include "Source/Config/Section.h"

namespace Corvane::Config {

// The user's order of the scene cards of one entertainment area.
class SceneSequence : public Core::Config::Section {
public:
    using Sequence = Core::Config::List<Core::Config::Scalar<std::string>>;

    SceneSequence() : SceneSequence("", Sequence()) {}
    SceneSequence(const std::string& entertainmentGroupId, const Core::Config::Field& sequence);

    std::unique_ptr<Core::Config::Field> Clone() const override { return std::make_unique<SceneSequence>(*this); }

    CORVANE_CONFIG_ACCESSORS(std::string, EntertainmentGroupId)

    Sequence& GetSequence() { return GetChildAs<Sequence>("Sequence"); }
    const Sequence& GetSequence() const { return GetChildAs<Sequence>("Sequence"); }
};

}  // namespace Corvane::Config
