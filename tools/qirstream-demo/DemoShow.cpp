#include "DemoShow.h"

#include "AreaSweepEffect.h"
#include "ScriptTimeline.h"

#include "qirstream/model/Color.h"
#include "qirstream/model/Location.h"
#include "qirstream/model/Serializable.h"
#include "support/json/JSONNode.h"

#include <fstream>
#include <sstream>

namespace qirstream_demo {

using namespace qirstream;

namespace {

constexpr double SweepPeriodMs = 2000.0;
constexpr double SweepBandWidth = 0.8;
constexpr auto ExplosionInterval = std::chrono::milliseconds(1500);
constexpr double ExplosionDurationMs = 1000.0;

}  // namespace

DemoShow::DemoShow(DemoOptions::EffectKind kind) : kind_(kind) {}

bool DemoShow::LoadScript(const std::string& path, std::string& error) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    const JSONNode node = JSONNode::parse(text.str());
    script_ = std::dynamic_pointer_cast<LightScript>(Serializable::DeserializeObject(&node));
    if (!script_) {
        error = "'" + path + "' holds no light script";
        return false;
    }
    return true;
}

void DemoShow::Install(IQirStream& stream) {
    switch (kind_) {
    case DemoOptions::EffectKind::AreaSweep: {
        auto sweep =
            std::make_shared<AreaSweepEffect>("area-sweep", 1, Color(0.0, 0.6, 1.0), SweepPeriodMs, SweepBandWidth);
        sweep->Enable();
        stream.AcquireMixerLock();
        stream.AddEffect(sweep);
        stream.ReleaseMixerLock();
        break;
    }
    case DemoOptions::EffectKind::Explosion:
        Explode(stream);
        break;
    case DemoOptions::EffectKind::Script:
        script_->SetTimeline(std::make_shared<ScriptTimeline>(stream.GetTimeManager(), script_->GetLength()));
        stream.AcquireMixerLock();
        stream.AddLightScript(script_);
        script_->Enable();
        stream.ReleaseMixerLock();
        break;
    }
}

void DemoShow::Tick(IQirStream& stream) {
    if (kind_ == DemoOptions::EffectKind::Explosion && std::chrono::steady_clock::now() >= nextExplosion_) {
        Explode(stream);
    }
}

std::chrono::steady_clock::time_point DemoShow::NextTick() const {
    return kind_ == DemoOptions::EffectKind::Explosion ? nextExplosion_ : std::chrono::steady_clock::time_point::max();
}

// A new flash each time, alternately on the left and the right of the room; the mixer drops
// the finished one at its next render.
void DemoShow::Explode(IQirStream& stream) {
    auto explosion = std::make_shared<ExplosionEffect>("explosion", 1);
    const Location where(leftSide_ ? -0.6 : 0.6, 0.5, 0.0);
    explosion->PrepareEffect(Color(1.0, 0.45, 0.0), where, ExplosionDurationMs, 1.5, 200.0, 100.0);
    leftSide_ = !leftSide_;
    stream.AcquireMixerLock();
    if (explosion_) {
        explosion_->Finish();
    }
    explosion->Enable();
    stream.AddEffect(explosion);
    stream.ReleaseMixerLock();
    explosion_ = explosion;
    nextExplosion_ = std::chrono::steady_clock::now() + ExplosionInterval;
}

}  // namespace qirstream_demo
