#include "Source/UI/ScenePickerData.h"

#include <QPointF>
#include <QVariantMap>

#include <algorithm>
#include <cstring>

#include "Source/Platform/LampColourGamut.h"

namespace Corvane {

namespace {

ColorTarget TargetOf(const qirstream::Color& color) {
    double brightnessY = 0.0;
    double x = 0.0;
    double y = 0.0;
    color.GetXY(brightnessY, x, y);
    const Util::OptionalRGBAColor rgb =
        Util::XYBrightnessToRGB(static_cast<float>(x), static_cast<float>(y), static_cast<float>(brightnessY / 100.0));
    if (!rgb.present) {
        return ColorTarget{};
    }
    return ColorTarget{rgb.value.red, rgb.value.green, rgb.value.blue};
}

// The colours whose droplets a light shows, in order.
std::vector<qirstream::Color> DropletColors(const qirstream::Light& light) {
    const int points = light.GetPointsCapable();
    if (points <= 0) {
        return {light.GetColor()};
    }
    const qirstream::Colors& gradient = light.GetGradient();
    const bool oneForEachPoint = static_cast<int>(gradient.size()) == points;
    std::vector<qirstream::Color> colors;
    size_t nextUnused = 0;
    for (int k = 0; k < points; k += 2) {
        if (oneForEachPoint) {
            colors.push_back(gradient[static_cast<size_t>(k)]);
        } else if (nextUnused < gradient.size()) {
            colors.push_back(gradient[nextUnused++]);
        } else {
            colors.push_back(light.GetColor());
        }
    }
    return colors;
}

// Bounds what a stream of distinct colours can make the cache keep; a full cache starts again.
constexpr size_t kMaxRememberedPlaces = 4096;

uint32_t BitsOf(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

ScenePickerData::ScenePickerData(QImage pickerImage) : mImage(std::move(pickerImage)) {}

QColor ScenePickerData::RawColor(const qirstream::Light& light) {
    const qirstream::Color& color = light.GetColor();
    const int r = static_cast<int>(color.GetR() * 255.0);
    const int g = static_cast<int>(color.GetG() * 255.0);
    const int b = static_cast<int>(color.GetB() * 255.0);
    if (r > 255 || g > 255 || b > 255 || r < 0 || g < 0 || b < 0) {
        return QColor();
    }
    return QColor(r, g, b);
}

bool ScenePickerData::RawColorsMatch(const qirstream::LightList& lights, const QVariantList& stored) {
    if (static_cast<size_t>(stored.size()) != lights.size()) {
        return false;
    }
    for (size_t i = 0; i < lights.size(); ++i) {
        const QVariant raw = stored[static_cast<qsizetype>(i)].toMap().value("rawColor");
        if (raw.value<QColor>() != RawColor(*lights[i])) {
            return false;
        }
    }
    return true;
}

std::vector<ScenePickerData::LightDroplets> ScenePickerData::ComputePickerPositions(
    const qirstream::LightList& lights) const {
    // Every droplet of every light in one list, so that one pass over the picture serves them all.
    std::vector<ColorTarget> targets;
    std::vector<size_t> dropletCounts;
    for (const qirstream::LightPtr& light : lights) {
        const std::vector<qirstream::Color> colors = DropletColors(*light);
        dropletCounts.push_back(colors.size());
        for (const qirstream::Color& color : colors) {
            targets.push_back(TargetOf(color));
        }
    }
    const std::vector<WheelLocation> places = PlacesOf(targets);
    std::vector<LightDroplets> result;
    size_t next = 0;
    for (size_t i = 0; i < lights.size(); ++i) {
        LightDroplets droplets;
        droplets.brightness = lights[i]->GetBrightness() / 100.0;
        for (size_t k = 0; k < dropletCounts[i]; ++k, ++next) {
            droplets.positions.emplace_back(static_cast<int>(places[next].x), static_cast<int>(places[next].y));
        }
        result.push_back(std::move(droplets));
    }
    return result;
}

std::vector<WheelLocation> ScenePickerData::PlacesOf(const std::vector<ColorTarget>& targets) const {
    const auto keyOf = [](const ColorTarget& target) {
        return TargetKey{BitsOf(target.red), BitsOf(target.green), BitsOf(target.blue)};
    };
    std::vector<WheelLocation> places(targets.size());
    std::vector<size_t> unknown;
    {
        std::lock_guard lock(mPlacesMutex);
        for (size_t i = 0; i < targets.size(); ++i) {
            const auto known = mPlaces.find(keyOf(targets[i]));
            if (known != mPlaces.end()) {
                places[i] = known->second;
            } else {
                unknown.push_back(i);
            }
        }
    }
    if (unknown.empty()) {
        return places;
    }
    // One pass over the picture serves every colour not seen before.
    std::vector<std::vector<ColorTarget>> search(1);
    for (const size_t i : unknown) {
        search[0].push_back(targets[i]);
    }
    std::vector<std::vector<WheelLocation>> found;
    LocateColorsOnWheel(mImage, search, found);
    std::lock_guard lock(mPlacesMutex);
    if (mPlaces.size() + unknown.size() > kMaxRememberedPlaces) {
        mPlaces.clear();
    }
    for (size_t k = 0; k < unknown.size(); ++k) {
        places[unknown[k]] = found[0][k];
        mPlaces[keyOf(targets[unknown[k]])] = found[0][k];
    }
    return places;
}

ScenePickerData::Result ScenePickerData::Build(const qirstream::LightList& lights, const QVariantList& stored) const {
    Result result;
    const bool reuse = !stored.isEmpty() && RawColorsMatch(lights, stored);
    std::vector<LightDroplets> computed;
    if (!reuse) {
        computed = ComputePickerPositions(lights);
    }
    for (size_t i = 0; i < lights.size(); ++i) {
        const qirstream::Light& light = *lights[i];
        QVariantMap entry;
        if (reuse) {
            const QVariantMap old = stored[static_cast<qsizetype>(i)].toMap();
            entry["color"] = old.value("color");
            entry["uv"] = old.value("uv");
            entry["brightness"] = old.value("brightness");
            result.black = false;
            result.white = false;
        } else {
            const DropletPlaces places = DropletsAt(computed[i].positions);
            const QVariantList& colors = places.colors;
            entry["color"] = places.colors;
            entry["uv"] = places.uvs;
            entry["brightness"] = computed[i].brightness;
            const QColor first = colors.isEmpty() ? QColor(0, 0, 0) : colors.front().value<QColor>();
            const bool opaqueBlack = first == QColor(0, 0, 0, 255);
            if (!opaqueBlack) {
                result.white = false;
            }
            if (light.IsOn() || !opaqueBlack) {
                result.black = false;
            }
        }
        entry["rawColor"] = RawColor(light);
        entry["id"] = QString::fromStdString(light.GetId());
        entry["name"] = QString::fromStdString(light.GetName());
        entry["archetype"] = QString::fromStdString(light.GetArchetype());
        entry["on"] = light.IsOn();
        result.data.append(entry);
    }
    return result;
}

ScenePickerData::DropletPlaces ScenePickerData::DropletsAt(const std::vector<QPoint>& positions) const {
    const double width = mImage.isNull() ? 1.0 : mImage.width();
    DropletPlaces places;
    for (const QPoint& position : positions) {
        places.uvs.append(QPointF(position.x() / width, position.y() / width));
        QColor pixel = mImage.isNull() ? QColor(0, 0, 0) : mImage.pixelColor(position);
        pixel.setAlpha(255);
        places.colors.append(pixel);
    }
    return places;
}

std::pair<float, float> ScenePickerData::ColorToXY(const QColor& color) {
    const Util::XYBrightness xy = Util::RGBToXYBrightness(
        static_cast<float>(color.redF()), static_cast<float>(color.greenF()), static_cast<float>(color.blueF()));
    return {xy.x, xy.y};
}

SceneLightStates ScenePickerData::Parse(const QVariantList& data) {
    SceneLightStates states;
    for (const QVariant& item : data) {
        const QVariantMap entry = item.toMap();
        SceneLightState state;
        for (const QVariant& color : entry.value("color").toList()) {
            state.Colors.push_back(ColorToXY(QColor::fromString(color.toString())));
        }
        state.Brightness = std::min(entry.value("brightness").toFloat(), 1.0f) * 100.0f;
        state.On = entry.value("on").toInt() == 1;
        states[entry.value("id").toString().toStdString()] = state;
    }
    return states;
}

}  // namespace Corvane
