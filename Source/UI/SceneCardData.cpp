#include "Source/UI/SceneCardData.h"

#include <QRegularExpression>

namespace Corvane {

namespace {

const char* const kIconFolder = "../Images/DailyUI/scenes_icons/IMG_";

QString LowerCamel(const QString& displayName) {
    const QStringList words = displayName.split(' ', Qt::SkipEmptyParts);
    QString key;
    for (int i = 0; i < words.size(); ++i) {
        QString word = words[i].toLower();
        if (i > 0) {
            word[0] = word[0].toUpper();
        }
        key += word;
    }
    return key;
}

SceneCardData WhiteScene(int idx, const QString& name, const char* imageId, const QColor& base, const QColor& tint,
                         SceneLightColor light) {
    const QString key = LowerCamel(name);
    SceneCardData data;
    data.idx = idx;
    data.backgroundImageSrc = kIconFolder + key + "Back.png";
    data.imageSrc = kIconFolder + key + "Icon.png";
    data.label = "L-" + name;
    data.leftGradientColor = base;
    data.middleGradientColor = base;
    data.rightGradientColor = tint;
    data.selectedTextColor = QColor("#000000");
    data.sceneKey = key.toStdString();
    data.imageId = imageId;
    data.lightColors = {light};
    return data;
}

SceneCardData ColourScene(int idx, const QString& name, const char* imageId, const QColor& left, const QColor& middle,
                          const QColor& right, std::vector<SceneLightColor> lights) {
    const QString key = LowerCamel(name);
    const bool threeColours = idx % 2 == 1;
    SceneCardData data;
    data.idx = idx;
    data.large = true;
    data.imageSrc = kIconFolder + key + ".png";
    data.appBackgroundSrc = "Images/DailyUI/IMG_" + name.toLower().replace(' ', '_') + "_bg.jpg";
    data.label = "L-" + name;
    data.leftGradientColor = left;
    data.middleGradientColor = threeColours ? middle : left;
    data.rightGradientColor = right;
    data.use3ColorsGradient = threeColours;
    data.selectedTextColor = QColor(idx >= 8 ? "#ffffff" : "#000000");
    data.sceneKey = key.toStdString();
    data.imageId = imageId;
    data.lightColors = std::move(lights);
    return data;
}

std::vector<SceneCardData> MakeBuiltInScenes() {
    return {
        WhiteScene(0, "Daylight", "2d8f5a1c-6b3e-4f0a-9c71-3e5d2b8a4f10", QColor("#fff1d6"), QColor("#fff9ee"),
                   {0.8f, 0.3227f, 0.329f}),
        WhiteScene(1, "Evening Glow", "8a41c3e2-0d57-4b19-a6f8-71c2e9b05d34", QColor("#ffc47a"), QColor("#ffe2bd"),
                   {1.0f, 0.4573f, 0.41f}),
        WhiteScene(2, "Reading", "c07e9b15-3a2d-4e86-b4c1-9f6a0d27e853", QColor("#ffe0b0"), QColor("#fff0d8"),
                   {1.0f, 0.4449f, 0.4066f}),
        WhiteScene(3, "Fresh Morning", "5f3a8d62-e91b-47c0-8d25-b6e4071ac9f2", QColor("#dce9ff"), QColor("#eef4ff"),
                   {1.0f, 0.3146f, 0.3303f}),
        ColourScene(4, "Sunset Bay", "e6b27c40-1f8d-4a53-9e07-c35d81f2a6b9", QColor("#ff7e3d"), QColor(),
                    QColor("#c2407a"), {{0.9f, 0.5612f, 0.3907f}, {0.7f, 0.4917f, 0.2891f}, {0.8f, 0.6f, 0.37f}}),
        ColourScene(5, "Forest Walk", "3b90f1d7-58c2-4e6a-a1b4-0d7e92c5f318", QColor("#2f7d3a"), QColor("#8fbf4a"),
                    QColor("#d9c36a"), {{0.7f, 0.2f, 0.6f}, {0.8f, 0.38f, 0.5f}, {0.6f, 0.45f, 0.45f}}),
        ColourScene(6, "Northern Sky", "a7d4e093-2c6f-41b8-b5e9-64f0c13d8a27", QColor("#1fb5a8"), QColor(),
                    QColor("#5b3fc9"), {{0.8f, 0.17f, 0.36f}, {0.7f, 0.2f, 0.12f}, {0.9f, 0.16f, 0.25f}}),
        ColourScene(7, "Ember", "0c58b2f6-9e41-4d37-8f1a-2b6c7e04d9a5", QColor("#b3200e"), QColor("#ff6a00"),
                    QColor("#ffb347"), {{1.0f, 0.67f, 0.32f}, {0.8f, 0.6f, 0.38f}, {0.6f, 0.52f, 0.42f}}),
        ColourScene(8, "Deep Ocean", "d91f6a38-74b5-4c02-9d6e-8a3f15c2b7e4", QColor("#0a2a6b"), QColor(),
                    QColor("#1a8fb8"), {{0.7f, 0.15f, 0.08f}, {0.8f, 0.16f, 0.2f}, {0.6f, 0.17f, 0.3f}}),
        ColourScene(9, "Lavender Field", "6e2c94b1-a03f-4587-b2d9-f41e6c08a3d5", QColor("#5d3a8e"), QColor("#9b6fd1"),
                    QColor("#e0b0e8"), {{0.8f, 0.25f, 0.12f}, {0.7f, 0.3f, 0.18f}, {0.9f, 0.34f, 0.24f}}),
    };
}

std::vector<SceneCardData> MakeSpecialScenes() {
    SceneCardData previous;
    previous.idx = -1;
    previous.large = true;
    previous.imageSrc = "../Images/DailyUI/scenes_icons/IMG_lastState.png";
    previous.label = "L-Previous State";
    previous.leftGradientColor = QColor("#ffffff");
    previous.middleGradientColor = QColor("#ffffff");
    previous.rightGradientColor = QColor("#ffffff");
    previous.selectedTextColor = QColor("#000000");
    previous.sceneKey = "previousState";
    return {previous};
}

// Built at static initialisation, before anything of the window exists, in this order.
const std::vector<SceneCardData> gBuiltInScenes = MakeBuiltInScenes();
const std::vector<SceneCardData> gSpecialScenes = MakeSpecialScenes();

}  // namespace

const std::vector<SceneCardData>& BuiltInScenes() {
    return gBuiltInScenes;
}

const std::vector<SceneCardData>& SpecialScenes() {
    return gSpecialScenes;
}

}  // namespace Corvane

namespace Corvane {

SceneImageInfo GetBuiltInSceneImage(const std::string& imageId) {
    for (const SceneCardData& row : BuiltInScenes()) {
        if (row.imageId == imageId) {
            return SceneImageInfo{row.imageSrc, row.sceneKey, row.large};
        }
    }
    return SceneImageInfo{QString(), imageId, false};
}

}  // namespace Corvane
