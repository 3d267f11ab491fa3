#pragma once

#include <QObject>
#include <QVariantList>

#include "Source/UI/ScenePickerData.h"

namespace CorvaneShot {

// Places fake droplets on the colour wheel the way the program places a scene's lights: each
// colour goes where the wheel, at full brightness, comes closest to it, and takes the wheel's
// colour there. Published to QML as "fakeWheel"; also places the fake palettes.
class FakeWheelPlacement : public QObject {
    Q_OBJECT

public:
    explicit FakeWheelPlacement(QObject* parent = nullptr);

    // The droplet records (maps with a "color" list) with "color" and "uv" replaced by the places
    // found for their colours; every other key is kept.
    Q_INVOKABLE QVariantList placed(const QVariantList& records) const;

private:
    Corvane::ScenePickerData mPicker;
};

}  // namespace CorvaneShot
