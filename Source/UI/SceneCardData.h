#pragma once

#include <QColor>
#include <QString>

#include <string>
#include <vector>

namespace Corvane {

// One light colour of a scene: brightness 0..1 and the CIE 1931 chromaticity.
struct SceneLightColor {
    float brightness = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
};

// Everything one scene card shows or needs, including what QML never reads (key, picture id, colours).
struct SceneCardData {
    int idx = -1;
    bool large = false;
    QString backgroundImageSrc;
    QString imageSrc;
    QString appBackgroundSrc;
    QString label;
    QColor leftGradientColor;
    QColor middleGradientColor;
    QColor rightGradientColor;
    QColor selectedTextColor;
    bool use3ColorsGradient = false;
    std::string sceneKey;
    std::string imageId;
    std::vector<SceneLightColor> lightColors;
    bool dynamic = false;
};

// The ten built-in scenes, idx 0 to 9: four white-light scenes, then six colour scenes.
const std::vector<SceneCardData>& BuiltInScenes();
// The one special scene: the lights' previous state (idx -1).
const std::vector<SceneCardData>& SpecialScenes();

}  // namespace Corvane

namespace Corvane {

// The picture of a bridge scene from its image id: for a built-in scene's picture its icon and key,
// and whether it is one of the colour (picture) scenes; for an unknown id no icon and the id as key.
struct SceneImageInfo {
    QString iconPath;
    std::string sceneKey;
    bool pictureScene = false;
};
SceneImageInfo GetBuiltInSceneImage(const std::string& imageId);

}  // namespace Corvane
