#pragma once

#include "qirstream/model/BoxArea.h"

#include <string>
#include <vector>

namespace qirstream {

// A rectangle of the floor plan over X and Y (Z is ignored). TopLeft is the
// front-left corner (smallest X, largest Y), BottomRight the back-right one.
class Area : public BoxArea {
public:
    static const char* const TopLeftKey;
    static const char* const BottomRightKey;

    Area() = default;
    Area(double topLeftX, double topLeftY, double bottomRightX, double bottomRightY, const std::string& name,
         bool inverted);
    Area(const Location& topLeft, const Location& bottomRight, const std::string& name, bool inverted);
    Area(const Area&) = default;
    Area& operator=(const Area&) = default;
    ~Area() override = default;

    const Location& GetTopLeft() const { return NearCorner; }
    void SetTopLeft(const Location& location) { NearCorner = location; }
    const Location& GetBottomRight() const { return FarCorner; }
    void SetBottomRight(const Location& location) { FarCorner = location; }

    std::shared_ptr<IArea> Clone() const override;
    std::string GetTypeName() const override;

    static const Area FrontLeft;
    static const Area FrontCenter;
    static const Area FrontRight;
    static const Area CenterLeft;
    static const Area Center;
    static const Area CenterRight;
    static const Area BackLeft;
    static const Area BackCenter;
    static const Area BackRight;
    static const Area All;
    static const Area FrontHalf;
    static const Area LeftHalf;
    static const Area BackHalf;
    static const Area RightHalf;
    static const Area FrontLeftQuarter;
    static const Area FrontRightQuarter;
    static const Area BackRightQuarter;
    static const Area BackLeftQuarter;
    static const Area Left;
    static const Area CenterLR;
    static const Area Right;
    static const Area Front;
    static const Area CenterFB;
    static const Area Back;
    static const Area FrontHalfLeft;
    static const Area FrontHalfCenter;
    static const Area FrontHalfRight;
    static const Area LeftHalfFront;
    static const Area LeftHalfCenter;
    static const Area LeftHalfBack;
    static const Area BackHalfLeft;
    static const Area BackHalfCenter;
    static const Area BackHalfRight;
    static const Area RightHalfFront;
    static const Area RightHalfCenter;
    static const Area RightHalfBack;

    static const std::vector<const Area*> PredefinedAreas;
    static const Area* GetAreaByName(const std::string& name);

protected:
    const char* NearCornerKey() const override { return TopLeftKey; }
    const char* FarCornerKey() const override { return BottomRightKey; }
    bool BoundsDepth() const override { return false; }
};

} // namespace qirstream
