#pragma once

#include "qirstream/effects/ITimeline.h"
#include "qirstream/effects/TimeProviderDefault.h"
#include "qirstream/model/Color.h"
#include "qirstream/model/Group.h"
#include "qirstream/model/Light.h"
#include "qirstream/model/ITimeProvider.h"
#include "qirstream/model/Serializable.h"
#include "support/execution/ProviderOverride.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

// A timeline whose position the test sets.
class FakeTimeline : public qirstream::ITimeline {
public:
    int64_t GetPosition() override { return position; }
    int64_t position = 0;
};

inline qirstream::LightPtr make_light(const std::string& id, double x, double y, double z = 0.0)
{
    auto light = std::make_shared<qirstream::Light>();
    light->SetId(id);
    light->SetPosition(qirstream::Location(x, y, z));
    return light;
}

inline qirstream::GroupPtr make_group(const std::vector<qirstream::LightPtr>& lights)
{
    auto group = std::make_shared<qirstream::Group>();
    for (const auto& light : lights) {
        group->GetLights()->push_back(light);
    }
    return group;
}

struct Rgba {
    double r;
    double g;
    double b;
    double a;
};

inline ::testing::AssertionResult same_rgba(const qirstream::Color& color, const Rgba& expected, double tolerance = 1e-9)
{
    const double actual[] = {color.GetR(), color.GetG(), color.GetB(), color.GetAlpha()};
    const double wanted[] = {expected.r, expected.g, expected.b, expected.a};
    for (int i = 0; i < 4; ++i) {
        if (!(std::abs(actual[i] - wanted[i]) <= tolerance)) {
            return ::testing::AssertionFailure() << "got (" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                                 << ", " << actual[3] << "), want (" << wanted[0] << ", " << wanted[1]
                                                 << ", " << wanted[2] << ", " << wanted[3] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace effects_test
