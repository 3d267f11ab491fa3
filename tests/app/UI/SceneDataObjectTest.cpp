#include <gtest/gtest.h>

#include <QSet>
#include <QVariantMap>

#include "Source/UI/SceneDataObject.h"
#include "tests/common/qt/SignalRecorder.h"

using Corvane::SceneCardData;
using Corvane::SceneDataObject;
using Names = std::vector<std::string>;

namespace {

QVariantMap PickerEntry(const QString& colour) {
    return QVariantMap{{"color", QVariantList{colour}}, {"id", "light-" + colour}};
}

}  // namespace

TEST(UiSceneDataObject, BuiltInTablesFollowTheirGroupRules) {
    const auto& scenes = Corvane::BuiltInScenes();
    ASSERT_EQ(scenes.size(), 10u);
    QSet<QString> keys;
    for (int i = 0; i < 10; ++i) {
        const SceneCardData& row = scenes[static_cast<size_t>(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(row.idx, i);
        EXPECT_TRUE(row.label.startsWith("L-"));
        EXPECT_EQ(row.imageId.size(), 36u);
        EXPECT_FALSE(row.dynamic);
        keys.insert(QString::fromStdString(row.sceneKey));
        if (i < 4) {
            EXPECT_FALSE(row.large);
            EXPECT_EQ(row.leftGradientColor, row.middleGradientColor);
            EXPECT_FALSE(row.use3ColorsGradient);
            EXPECT_EQ(row.lightColors.size(), 1u);
            EXPECT_TRUE(row.appBackgroundSrc.isEmpty());
            EXPECT_TRUE(row.backgroundImageSrc.endsWith("Back.png"));
        } else {
            EXPECT_TRUE(row.large);
            EXPECT_EQ(row.use3ColorsGradient, i % 2 == 1);
            if (i % 2 == 0) {
                EXPECT_EQ(row.middleGradientColor, row.leftGradientColor);
            }
            EXPECT_EQ(row.selectedTextColor, QColor(i >= 8 ? "#ffffff" : "#000000"));
            EXPECT_EQ(row.lightColors.size(), 3u);
            EXPECT_TRUE(row.appBackgroundSrc.startsWith("Images/DailyUI/IMG_"));
            EXPECT_TRUE(row.appBackgroundSrc.endsWith("_bg.jpg"));
        }
    }
    EXPECT_EQ(keys.size(), 10);
    EXPECT_EQ(scenes[1].sceneKey, "eveningGlow");

    ASSERT_EQ(Corvane::SpecialScenes().size(), 1u);
    EXPECT_EQ(Corvane::SpecialScenes()[0].idx, -1);
    EXPECT_EQ(Corvane::SpecialScenes()[0].sceneKey, "previousState");
}

TEST(UiSceneDataObject, LabelWithoutTranslationIsShownAsWritten) {
    SceneDataObject previous(Corvane::SpecialScenes()[0], false);
    EXPECT_EQ(previous.property("label").toString(), "L-Previous State");
    EXPECT_EQ(previous.property("idx").toInt(), -1);
}

TEST(UiSceneDataObject, WritesFromQmlNotifyAsTheirRulesSay) {
    SceneDataObject card(SceneCardData{}, false);
    TestQt::SignalRecorder recorder(&card);
    card.setProperty("leftGradientColor", QColor("#112233"));
    card.setProperty("leftGradientColor", QColor("#112233"));
    card.setProperty("label", "Movie");
    card.setProperty("label", "Movie");
    card.setProperty("wasEdited", false);
    EXPECT_EQ(recorder.Names(), (Names{"LeftGradientColorChanged", "LabelChanged", "LabelChanged"}));

    card.setProperty("wasEdited", true);
    EXPECT_EQ(recorder.Count("WasEdited"), 1u);
    EXPECT_FALSE(card.property("wasEdited").toBool());
}

TEST(UiSceneDataObject, GradientFollowsThePickerData) {
    SceneCardData data;
    data.leftGradientColor = data.middleGradientColor = data.rightGradientColor = QColor("#ffffff");
    SceneDataObject card(data, false);

    card.setProperty("colorPickerData", QVariantList{PickerEntry("#ff0000")});
    EXPECT_EQ(card.GetLeftGradientColor(), QColor("#ff0000"));
    EXPECT_EQ(card.GetMiddleGradientColor(), QColor("#ff0000"));
    EXPECT_EQ(card.GetRightGradientColor(), QColor("#ff0000"));

    card.setProperty("colorPickerData", QVariantList{PickerEntry("#ff0000"), PickerEntry("blue")});
    EXPECT_EQ(card.GetLeftGradientColor(), QColor("#ff0000"));
    EXPECT_EQ(card.GetRightGradientColor(), QColor("#0000ff"));
    EXPECT_EQ(card.GetMiddleGradientColor(), QColor("#0000ff"));

    TestQt::SignalRecorder recorder(&card);
    card.setProperty("colorPickerData", QVariantList{PickerEntry("#ff0000"), PickerEntry("blue")});
    EXPECT_TRUE(recorder.Names().empty()) << "an equal list changes nothing";

    card.setProperty("colorPickerData", QVariantList{});
    EXPECT_EQ(recorder.Names(), (Names{"ColorPickerDataChanged"}));
    EXPECT_EQ(card.GetLeftGradientColor(), QColor("#ff0000")) << "an empty list keeps the gradient";

    card.SetColorPickerData(QVariantList{PickerEntry("#ff0000")}, true, false);
    EXPECT_EQ(card.GetRightGradientColor(), QColor(0, 0, 0, 255));
    card.SetColorPickerData(QVariantList{PickerEntry("#00ff00")}, false, true);
    EXPECT_EQ(card.GetLeftGradientColor(), QColor(255, 255, 255, 255));
}
