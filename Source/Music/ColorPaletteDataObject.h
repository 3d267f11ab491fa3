#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVariantList>

#include <array>

namespace Corvane {

constexpr int kPaletteColorCount = 5;

// The plain record a palette tile is made from.
struct ColorPaletteData {
    int index = -1;
    bool createNewUserDefined = false;
    QString name;
    std::array<QColor, kPaletteColorCount> colors{QColor(0, 0, 0), QColor(0, 0, 0), QColor(0, 0, 0), QColor(0, 0, 0),
                                                  QColor(0, 0, 0)};
    std::array<QPointF, kPaletteColorCount> positions{};
};

// One entry of "modelColorPalette": a built-in palette, a user palette or the create entry.
class ColorPaletteDataObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(int index READ GetIndex NOTIFY IndexChanged)
    Q_PROPERTY(QString name READ GetName NOTIFY NameChanged)
    Q_PROPERTY(
        QVariantList userDefinedColor READ GetUserDefinedColor WRITE SetUserDefinedColor NOTIFY UserDefinedColorChanged)
    Q_PROPERTY(QVariantList uv READ GetUV WRITE SetUV NOTIFY UVChanged)
    Q_PROPERTY(bool createNewUserDefined READ GetCreateNewUserDefined WRITE SetCreateNewUserDefined NOTIFY
                   CreateNewUserDefinedChanged)

public:
    explicit ColorPaletteDataObject(const ColorPaletteData& data = ColorPaletteData(), QObject* parent = nullptr)
        : QObject(parent), mData(data) {}

    bool operator==(const ColorPaletteDataObject& other) const { return mData.index == other.mData.index; }

    int GetIndex() const { return mData.index; }
    const QString& GetName() const { return mData.name; }
    QVariantList GetUserDefinedColor() const;
    QVariantList GetUV() const;
    bool GetCreateNewUserDefined() const { return mData.createNewUserDefined; }
    const ColorPaletteData& GetData() const { return mData; }

    void SetIndex(int index);
    // Elements 0 to 4 are taken; missing ones keep their colour (or position).
    void SetUserDefinedColor(const QVariantList& colors);
    void SetUV(const QVariantList& positions);
    void SetCreateNewUserDefined(bool createNew);

signals:
    void IndexChanged();
    void NameChanged();
    void UserDefinedColorChanged();
    void UVChanged();
    void CreateNewUserDefinedChanged();

private:
    ColorPaletteData mData;
};

}  // namespace Corvane
