#pragma once

#include "qirstream/effects/TimeProviderDefault.h"
#include "qirstream/model/ITimeProvider.h"
#include "qirstream/model/Serializable.h"
#include "support/execution/ProviderOverride.h"

#include <cstdint>
#include <memory>
#include <string>

namespace effects_test {

// A clock that moves only when the test says so.
class FakeClock : public qirstream::ITimeProvider {
public:
    int64_t Now() override { return now; }
    int64_t now = 0;
};

// Installs a fake clock as the players' time provider for the fixture's life.
class ClockFixtureBase {
public:
    ClockFixtureBase()
        : clock(std::make_shared<FakeClock>())
        , override_(clock)
    {
    }

    std::shared_ptr<FakeClock> clock;

private:
    support::ProviderOverride<std::shared_ptr<qirstream::ITimeProvider>> override_;
};

inline std::string to_json(const qirstream::Serializable& object)
{
    qirstream::JSONNode node = qirstream::JSONNode::make_object();
    object.Serialize(&node);
    return node.write();
}

// Builds an object through the object builder from JSON text.
template <class T>
std::shared_ptr<T> from_json(const std::string& text)
{
    const qirstream::JSONNode node = qirstream::JSONNode::parse(text);
    return std::dynamic_pointer_cast<T>(qirstream::Serializable::DeserializeObject(&node));
}

} // namespace effects_test
