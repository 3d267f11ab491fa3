#pragma once

#include <QImage>
#include <QPoint>
#include <QVariantList>

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "Source/UI/ISceneLightApi.h"
#include "Source/UI/LocateColorsOnWheel.h"

namespace Corvane {

// Converts between the lights of a scene and the colour picker's data: one map per light with its
// droplet colours ("color"), their places on the picker picture ("uv"), "brightness", "rawColor",
// "id", "name", "archetype" and "on". Holds the picker picture; safe to use from any thread.
class ScenePickerData {
public:
    struct Result {
        QVariantList data;
        bool black = true;
        bool white = true;
    };
    struct LightDroplets {
        std::vector<QPoint> positions;
        double brightness = 0.0;
    };
    // Droplets as the picker takes them: places as fractions of the picture's width ("uv") and the
    // picture's colours there, made opaque ("color").
    struct DropletPlaces {
        QVariantList colors;
        QVariantList uvs;
    };

    explicit ScenePickerData(QImage pickerImage);

    // The picker data of the lights; the stored data is reused when it matches the lights' colours.
    Result Build(const qirstream::LightList& lights, const QVariantList& stored) const;
    // True when the stored data has one entry per light and each entry's raw colour is the light's.
    static bool RawColorsMatch(const qirstream::LightList& lights, const QVariantList& stored);
    // Per light the droplets on the picture: one for a plain light, one per even gradient point.
    std::vector<LightDroplets> ComputePickerPositions(const qirstream::LightList& lights) const;
    // The droplets at these pixels of the picture (black at (0, 0) for a null picture).
    DropletPlaces DropletsAt(const std::vector<QPoint>& positions) const;
    // The light states written to the bridge; a later entry with the same id replaces an earlier one.
    static SceneLightStates Parse(const QVariantList& data);

    // The light's colour: channels 0..1 times 255 cut to integers; invalid above 255.
    static QColor RawColor(const qirstream::Light& light);
    // The CIE x, y of a screen colour, on the lamps' gamut.
    static std::pair<float, float> ColorToXY(const QColor& color);

    const QImage& GetImage() const { return mImage; }

private:
    // A target's colour channels as bit patterns: a total order, whatever the floats hold.
    using TargetKey = std::array<uint32_t, 3>;
    // Places the picture gave for these targets, looked up once each: a scene list's cards mostly
    // share their colours, and every rebuild of the list asks for all of them again.
    std::vector<WheelLocation> PlacesOf(const std::vector<ColorTarget>& targets) const;

    QImage mImage;
    mutable std::mutex mPlacesMutex;
    mutable std::map<TargetKey, WheelLocation> mPlaces;
};

}  // namespace Corvane
