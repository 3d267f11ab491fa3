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

SceneDataObject::SceneDataObject(const SceneCardData& data, bool createNew) : mData(data), mCreateNew(createNew) {
    const QByteArray source = mData.label.toUtf8();
    mData.label = QCoreApplication::translate("QObject", source.constData());
}

void SceneDataObject::SetLabel(const QString& label) {
    mData.label = label;
    emit LabelChanged();
}

void SceneDataObject::SetLeftGradientColor(const QColor& color) {
    if (mData.leftGradientColor != color) {
        mData.leftGradientColor = color;
        emit LeftGradientColorChanged();
    }
}

void SceneDataObject::SetMiddleGradientColor(const QColor& color) {
    if (mData.middleGradientColor != color) {
        mData.middleGradientColor = color;
        emit MiddleGradientColorChanged();
    }
}

void SceneDataObject::SetRightGradientColor(const QColor& color) {
    if (mData.rightGradientColor != color) {
        mData.rightGradientColor = color;
        emit RightGradientColorChanged();
    }
}

void SceneDataObject::SetColorPickerData(const QVariantList& data, bool black, bool white) {
    if (data == mColorPickerData) {
        return;
    }
    mColorPickerData = data;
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
