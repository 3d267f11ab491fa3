#include "Source/Music/ColorPaletteDataObject.h"

namespace Corvane {

QVariantList ColorPaletteDataObject::GetUserDefinedColor() const {
    QVariantList colors;
    for (const QColor& color : m_data.colors) {
        colors.append(color);
    }
    return colors;
}

QVariantList ColorPaletteDataObject::GetUV() const {
    QVariantList positions;
    for (const QPointF& position : m_data.positions) {
        positions.append(position);
    }
    return positions;
}

void ColorPaletteDataObject::SetIndex(int index) {
    if (m_data.index != index) {
        m_data.index = index;
        emit IndexChanged();
    }
}

void ColorPaletteDataObject::SetUserDefinedColor(const QVariantList& colors) {
    for (qsizetype i = 0; i < kPaletteColorCount && i < colors.size(); ++i) {
        const QVariant& value = colors[i];
        m_data.colors[static_cast<size_t>(i)] = value.canConvert<QColor>() ? value.value<QColor>() : QColor();
    }
    emit UserDefinedColorChanged();
}

void ColorPaletteDataObject::SetUV(const QVariantList& positions) {
    for (qsizetype i = 0; i < kPaletteColorCount && i < positions.size(); ++i) {
        const QVariant& value = positions[i];
        m_data.positions[static_cast<size_t>(i)] =
            value.metaType().id() == QMetaType::QPointF || value.metaType().id() == QMetaType::QPoint ? value.toPointF()
                                                                                                      : QPointF();
    }
    emit UVChanged();
}

void ColorPaletteDataObject::SetCreateNewUserDefined(bool createNew) {
    m_data.createNewUserDefined = createNew;
    emit CreateNewUserDefinedChanged();
}

}  // namespace Corvane
