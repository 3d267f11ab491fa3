#pragma once

#include "qirstream/model/BoxArea.h"

#include <string>
#include <vector>

namespace qirstream {

// An axis-aligned box of entertainment space, given by its top-front-left
// corner (smallest X, largest Y, largest Z) and its bottom-back-right corner.
class CuboidArea : public BoxArea {
public:
    static const char* const TopFrontLeftKey;
    static const char* const BottomBackRightKey;

    CuboidArea() = default;
    CuboidArea(const Location& topFrontLeft, const Location& bottomBackRight, const std::string& name, bool inverted);
    CuboidArea(const CuboidArea&) = default;
    CuboidArea& operator=(const CuboidArea&) = default;
    ~CuboidArea() override = default;

    const Location& GetTopFrontLeft() const { return NearCorner; }
    void SetTopFrontLeft(const Location& location) { NearCorner = location; }
    const Location& GetBottomBackRight() const { return FarCorner; }
    void SetBottomBackRight(const Location& location) { FarCorner = location; }

    std::shared_ptr<IArea> Clone() const override;
    std::string GetTypeName() const override;

    static const CuboidArea All;
    static const CuboidArea Front;
    static const CuboidArea Back;
    static const CuboidArea Left;
    static const CuboidArea CenterLR;
    static const CuboidArea Right;
    static const CuboidArea Top;
    static const CuboidArea CenterTB;
    static const CuboidArea Bottom;
    static const CuboidArea FrontLeft;
    static const CuboidArea FrontCenterLR;
    static const CuboidArea FrontRight;
    static const CuboidArea BackLeft;
    static const CuboidArea BackCenterLR;
    static const CuboidArea BackRight;
    static const CuboidArea FrontTop;
    static const CuboidArea FrontCenterTB;
    static const CuboidArea FrontBottom;
    static const CuboidArea FrontTopLeft;
    static const CuboidArea FrontTopCenter;
    static const CuboidArea FrontTopRight;
    static const CuboidArea FrontCenterLeft;
    static const CuboidArea FrontCenterCenter;
    static const CuboidArea FrontCenterRight;
    static const CuboidArea FrontBottomLeft;
    static const CuboidArea FrontBottomCenter;
    static const CuboidArea FrontBottomRight;
    static const std::vector<const CuboidArea*> PredefinedAreas;
    static const CuboidArea* GetAreaByName(const std::string& name);

protected:
    const char* NearCornerKey() const override { return TopFrontLeftKey; }
    const char* FarCornerKey() const override { return BottomBackRightKey; }
    bool BoundsDepth() const override { return true; }
};

} // namespace qirstream
