#include "Source/Config/QirArea.h"

namespace Core::Config {

QirArea::QirArea()
    : QirArea(Rect(NoValidation<float>(), 0, 0, 0, 0), QirRect(NoValidation<float>(), 0, 0, 0, 0, 0, 0)) {}

QirArea::QirArea(const Rect& screenPos, const QirRect& qirArea) {
    AddClone("ScreenPos", screenPos);
    AddClone("QirArea", qirArea);
}

}  // namespace Core::Config
