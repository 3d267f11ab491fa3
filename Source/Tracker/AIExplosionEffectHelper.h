#pragma once

#include <QObject>

#include <memory>

namespace Corvane {

class AIExplosionEffect;

// Stops the explosion effect's worker when the sync session stops. Lives on the GUI thread; the
// effect owns it and has it deleted there.
class AIExplosionEffectHelper : public QObject {
    Q_OBJECT

public:
    // `syncState` sends StreamingChanged(bool) when a sync session starts or stops.
    AIExplosionEffectHelper(QObject* parent, std::weak_ptr<AIExplosionEffect> effect, QObject* syncState);

public slots:
    void OnStreamingChanged(bool aIsOn);

private:
    std::weak_ptr<AIExplosionEffect> mEffect;
};

}  // namespace Corvane
