#include "Source/UI/SceneDataObject.h"

#include <QCoreApplication>
#include <QVariantMap>

namespace Corvane {

namespace {

// The first element of an entry's "color" list, read as a colour text.
QColor FirstPickerColor(const QVariant& entry) {
    const QVariantList colors = entry.toMap().value("color").toList();
    if (colors.isEmpty()) {
        return QColor();
    }
    const QVariant& first = colors.front();
    if (first.metaType().id() == QMetaType::QColor) {
        return first.value<QColor>();
    }
    return QColor::fromString(first.toString());
}

}  // namespace

SceneDataObject::SceneDataObject(const SceneCardData& data, bool createNew) : m_data(data), m_createNew(createNew) {
    const QByteArray source = m_data.label.toUtf8();
    m_data.label = QCoreApplication::translate("QObject", source.constData());
}

void SceneDataObject::SetLabel(const QString& label) {
    m_data.label = label;
    emit LabelChanged();
}

void SceneDataObject::SetLeftGradientColor(const QColor& color) {
    if (m_data.leftGradientColor != color) {
        m_data.leftGradientColor = color;
        emit LeftGradientColorChanged();
    }
}

void SceneDataObject::SetMiddleGradientColor(const QColor& color) {
    if (m_data.middleGradientColor != color) {
        m_data.middleGradientColor = color;
        emit MiddleGradientColorChanged();
    }
}

void SceneDataObject::SetRightGradientColor(const QColor& color) {
    if (m_data.rightGradientColor != color) {
        m_data.rightGradientColor = color;
        emit RightGradientColorChanged();
    }
}

void SceneDataObject::SetColorPickerData(const QVariantList& data, bool black, bool white) {
    if (data == m_colorPickerData) {
        return;
    }
    m_colorPickerData = data;
    emit ColorPickerDataChanged();
    if (data.isEmpty()) {
        return;
    }
    QColor left;
    QColor middle;
    QColor right;
    if (black) {
        left = middle = right = QColor(0, 0, 0, 255);
    } else if (white) {
        left = middle = right = QColor(255, 255, 255, 255);
    } else {
        left = FirstPickerColor(data[0]);
        right = data.size() > 1 ? FirstPickerColor(data[1]) : left;
        middle = data.size() > 2 ? FirstPickerColor(data[2]) : right;
    }
    SetLeftGradientColor(left);
    SetMiddleGradientColor(middle);
    SetRightGradientColor(right);
}

void SceneDataObject::SetWasEdited(bool edited) {
    if (edited) {
        emit WasEdited();
    }
}

}  // namespace Corvane
