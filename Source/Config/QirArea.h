#pragma once

#include "Source/Config/QirRect.h"
#include "Source/Config/Rect.h"

namespace Core::Config {

// One capture area: a screen rectangle ("ScreenPos") and the box it lights ("QirArea").
class QirArea : public Section {
public:
    // All ten coordinates 0, without validation: the element prototype of area lists.
    QirArea();
    QirArea(const Rect& screenPos, const QirRect& qirArea);

    std::unique_ptr<Field> Clone() const override { return std::make_unique<QirArea>(*this); }

    Rect& GetScreenPos() { return GetChildAs<Rect>("ScreenPos"); }
    const Rect& GetScreenPos() const { return GetChildAs<Rect>("ScreenPos"); }
    QirRect& GetQirArea() { return GetChildAs<QirRect>("QirArea"); }
    const QirRect& GetQirArea() const { return GetChildAs<QirRect>("QirArea"); }
};

}  // namespace Core::Config
