#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <string>

#include "Source/UI/SceneCardData.h"

namespace Corvane {

// One scene card: a built-in scene, a bridge scene, the create-scene card or the previous-state card.
class SceneDataObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(int idx READ GetIdx NOTIFY IdxChanged)
    Q_PROPERTY(bool large READ GetLarge NOTIFY LargeChanged)
    Q_PROPERTY(QString backgroundImageSrc READ GetBackgroundImageSrc NOTIFY BackgroundImageSrcChanged)
    Q_PROPERTY(QString imageSrc READ GetImageSrc NOTIFY ImageSrcChanged)
    Q_PROPERTY(QString appBackgroundSrc READ GetAppBackgroundSrc NOTIFY AppBackgroundSrcChanged)
    Q_PROPERTY(QString label READ GetLabel WRITE SetLabel NOTIFY LabelChanged)
    Q_PROPERTY(
        QColor leftGradientColor READ GetLeftGradientColor WRITE SetLeftGradientColor NOTIFY LeftGradientColorChanged)
    Q_PROPERTY(QColor middleGradientColor READ GetMiddleGradientColor WRITE SetMiddleGradientColor NOTIFY
                   MiddleGradientColorChanged)
    Q_PROPERTY(QColor rightGradientColor READ GetRightGradientColor WRITE SetRightGradientColor NOTIFY
                   RightGradientColorChanged)
    Q_PROPERTY(QColor selectedTextColor READ GetSelectedTextColor NOTIFY SelectedTextColorChanged)
    Q_PROPERTY(bool use3ColorsGradient READ GetUse3ColorsGradient NOTIFY Use3ColorsGradientChanged)
    Q_PROPERTY(QVariantList colorPickerData READ GetColorPickerData WRITE SetColorPickerDataFromUser NOTIFY
                   ColorPickerDataChanged)
    Q_PROPERTY(bool wasEdited READ GetWasEdited WRITE SetWasEdited NOTIFY WasEdited)
    Q_PROPERTY(bool createNew READ GetCreateNew NOTIFY CreateNewChanged)

public:
    // Copies the record and translates its label (context "QObject"); no parent.
    SceneDataObject(const SceneCardData& data, bool createNew);

    const SceneCardData& GetData() const { return mData; }
    int GetIdx() const { return mData.idx; }
    bool GetLarge() const { return mData.large; }
    const QString& GetBackgroundImageSrc() const { return mData.backgroundImageSrc; }
    const QString& GetImageSrc() const { return mData.imageSrc; }
    const QString& GetAppBackgroundSrc() const { return mData.appBackgroundSrc; }
    const QString& GetLabel() const { return mData.label; }
    const QColor& GetLeftGradientColor() const { return mData.leftGradientColor; }
    const QColor& GetMiddleGradientColor() const { return mData.middleGradientColor; }
    const QColor& GetRightGradientColor() const { return mData.rightGradientColor; }
    const QColor& GetSelectedTextColor() const { return mData.selectedTextColor; }
    bool GetUse3ColorsGradient() const { return mData.use3ColorsGradient; }
    const QVariantList& GetColorPickerData() const { return mColorPickerData; }
    bool GetWasEdited() const { return false; }
    bool GetCreateNew() const { return mCreateNew; }
    const std::string& GetSceneId() const { return mSceneId; }
    void SetSceneId(const std::string& sceneId) { mSceneId = sceneId; }

    void SetLabel(const QString& label);
    void SetLeftGradientColor(const QColor& color);
    void SetMiddleGradientColor(const QColor& color);
    void SetRightGradientColor(const QColor& color);
    // Stores a different picker list and derives the gradient from it: all black or all white when
    // the flag says so, otherwise the colours of the first three lights.
    void SetColorPickerData(const QVariantList& data, bool black, bool white);
    void SetWasEdited(bool edited);

signals:
    void IdxChanged();
    void LargeChanged();
    void BackgroundImageSrcChanged();
    void ImageSrcChanged();
    void AppBackgroundSrcChanged();
    void LabelChanged();
    void LeftGradientColorChanged();
    void MiddleGradientColorChanged();
    void RightGradientColorChanged();
    void SelectedTextColorChanged();
    void Use3ColorsGradientChanged();
    void ColorPickerDataChanged();
    void WasEdited();
    void CreateNewChanged();

private:
    void SetColorPickerDataFromUser(const QVariantList& data) { SetColorPickerData(data, false, false); }

    SceneCardData mData;
    QVariantList mColorPickerData;
    std::string mSceneId;
    bool mCreateNew = false;
};

}  // namespace Corvane
