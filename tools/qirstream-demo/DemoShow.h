#pragma once

#include "DemoOptions.h"

#include "qirstream/effects/ExplosionEffect.h"
#include "qirstream/effects/LightScript.h"
#include "qirstream/facade/IQirStream.h"

#include <chrono>
#include <memory>
#include <string>

namespace qirstream_demo {

// The effect the demo streams, placed in the facade's mixer: the area sweep, a repeated
// explosion, or a light script read from a file.
class DemoShow {
public:
    explicit DemoShow(DemoOptions::EffectKind kind);

    // Reads the light script; needs the facade's object builder, so call it after the facade
    // exists. False with the reason when the file holds no light script.
    bool LoadScript(const std::string& path, std::string& error);
    // Adds the effect to the mixer; call before streaming starts.
    void Install(qirstream::IQirStream& stream);
    // Called while streaming, at the latest at NextTick: sets off the next explosion when due.
    void Tick(qirstream::IQirStream& stream);
    // When Tick has work next; far in the future for effects that run by themselves.
    std::chrono::steady_clock::time_point NextTick() const;

private:
    void Explode(qirstream::IQirStream& stream);

    DemoOptions::EffectKind kind_;
    std::shared_ptr<qirstream::LightScript> script_;
    std::shared_ptr<qirstream::ExplosionEffect> explosion_;
    std::chrono::steady_clock::time_point nextExplosion_;
    bool leftSide_ = true;
};

}  // namespace qirstream_demo
