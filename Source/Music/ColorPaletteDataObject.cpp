#include "Source/Music/ColorPaletteDataObject.h"

namespace Corvane {

QVariantList ColorPaletteDataObject::GetUserDefinedColor() const {
    QVariantList colors;
    for (const QColor& color : mData.colors) {
        colors.append(color);
    }
    return colors;
}

QVariantList ColorPaletteDataObject::GetUV() const {
    QVariantList positions;
    for (const QPointF& position : mData.positions) {
        positions.append(position);
    }
    return positions;
}

void ColorPaletteDataObject::SetIndex(int index) {
    if (mData.index != index) {
        mData.index = index;
        emit IndexChanged();
    }
}

void ColorPaletteDataObject::SetUserDefinedColor(const QVariantList& colors) {
    for (qsizetype i = 0; i < kPaletteColorCount && i < colors.size(); ++i) {
        const QVariant& value = colors[i];
        mData.colors[static_cast<size_t>(i)] = value.canConvert<QColor>() ? value.value<QColor>() : QColor();
    }
    emit UserDefinedColorChanged();
}

void ColorPaletteDataObject::SetUV(const QVariantList& positions) {
    for (qsizetype i = 0; i < kPaletteColorCount && i < positions.size(); ++i) {
        const QVariant& value = positions[i];
        mData.positions[static_cast<size_t>(i)] =
            value.metaType().id() == QMetaType::QPointF || value.metaType().id() == QMetaType::QPoint ? value.toPointF()
                                                                                                      : QPointF();
    }
    emit UVChanged();
}

void ColorPaletteDataObject::SetCreateNewUserDefined(bool createNew) {
    mData.createNewUserDefined = createNew;
    emit CreateNewUserDefinedChanged();
}

}  // namespace Corvane
