#include "qirstream/model/Area.h"

namespace qirstream {

const char* const Area::TopLeftKey = "TopLeft";
const char* const Area::BottomRightKey = "BottomRight";

namespace {
constexpr double third = 1.0 / 3.0;
} // namespace

const Area Area::FrontLeft(-1, 1, -third, third, "FrontLeft", false);
const Area Area::FrontCenter(-third, 1, third, third, "FrontCenter", false);
const Area Area::FrontRight(third, 1, 1, third, "FrontRight", false);
const Area Area::CenterLeft(-1, third, -third, -third, "CenterLeft", false);
const Area Area::Center(-third, third, third, -third, "Center", false);
const Area Area::CenterRight(third, third, 1, -third, "CenterRight", false);
const Area Area::BackLeft(-1, -third, -third, -1, "BackLeft", false);
const Area Area::BackCenter(-third, -third, third, -1, "BackCenter", false);
const Area Area::BackRight(third, -third, 1, -1, "BackRight", false);
const Area Area::All(-1, 1, 1, -1, "All", false);
const Area Area::FrontHalf(-1, 1, 1, 0, "FrontHalf", false);
const Area Area::LeftHalf(-1, 1, 0, -1, "LeftHalf", false);
const Area Area::BackHalf(-1, 0, 1, -1, "BackHalf", false);
const Area Area::RightHalf(0, 1, 1, -1, "RightHalf", false);
const Area Area::FrontLeftQuarter(-1, 1, 0, 0, "FrontLeftQuarter", false);
const Area Area::FrontRightQuarter(0, 1, 1, 0, "FrontRightQuarter", false);
const Area Area::BackRightQuarter(0, 0, 1, -1, "BackRightQuarter", false);
const Area Area::BackLeftQuarter(-1, 0, 0, -1, "BackLeftQuarter", false);
const Area Area::Left(-1, 1, -third, -1, "Left", false);
const Area Area::CenterLR(-third, 1, third, -1, "CenterLR", false);
const Area Area::Right(third, 1, 1, -1, "Right", false);
const Area Area::Front(-1, 1, 1, third, "Front", false);
const Area Area::CenterFB(-1, third, 1, -third, "CenterFB", false);
const Area Area::Back(-1, -third, 1, -1, "Back", false);
const Area Area::FrontHalfLeft(-1, 1, -third, 0, "FrontHalfLeft", false);
const Area Area::FrontHalfCenter(-third, 1, third, 0, "FrontHalfCenter", false);
const Area Area::FrontHalfRight(third, 1, 1, 0, "FrontHalfRight", false);
const Area Area::LeftHalfFront(-1, 1, 0, third, "LeftHalfFront", false);
const Area Area::LeftHalfCenter(-1, third, 0, -third, "LeftHalfCenter", false);
const Area Area::LeftHalfBack(-1, -third, 0, -1, "LeftHalfBack", false);
const Area Area::BackHalfLeft(-1, 0, -third, -1, "BackHalfLeft", false);
const Area Area::BackHalfCenter(-third, 0, third, -1, "BackHalfCenter", false);
const Area Area::BackHalfRight(third, 0, 1, -1, "BackHalfRight", false);
const Area Area::RightHalfFront(0, 1, 1, third, "RightHalfFront", false);
const Area Area::RightHalfCenter(0, third, 1, -third, "RightHalfCenter", false);
const Area Area::RightHalfBack(0, -third, 1, -1, "RightHalfBack", false);

const std::vector<const Area*> Area::PredefinedAreas = {
    &All,
    &FrontHalf,
    &LeftHalf,
    &BackHalf,
    &RightHalf,
    &Front,
    &CenterFB,
    &Back,
    &Left,
    &CenterLR,
    &Right,
    &FrontLeft,
    &FrontCenter,
    &FrontRight,
    &CenterLeft,
    &Center,
    &CenterRight,
    &BackLeft,
    &BackCenter,
    &BackRight,
    &FrontLeftQuarter,
    &FrontRightQuarter,
    &BackRightQuarter,
    &BackLeftQuarter,
    &FrontHalfLeft,
    &FrontHalfCenter,
    &FrontHalfRight,
    &LeftHalfFront,
    &LeftHalfCenter,
    &LeftHalfBack,
    &BackHalfLeft,
    &BackHalfCenter,
    &BackHalfRight,
    &RightHalfFront,
    &RightHalfCenter,
    &RightHalfBack,
};

Area::Area(double topLeftX, double topLeftY, double bottomRightX, double bottomRightY, const std::string& name,
           bool inverted)
    : BoxArea(Location(topLeftX, topLeftY, 0.0), Location(bottomRightX, bottomRightY, 0.0), name, inverted)
{
}

Area::Area(const Location& topLeft, const Location& bottomRight, const std::string& name, bool inverted)
    : BoxArea(topLeft, bottomRight, name, inverted)
{
}

const Area* Area::GetAreaByName(const std::string& name)
{
    return FindByName(PredefinedAreas, name);
}

std::shared_ptr<IArea> Area::Clone() const
{
    return std::make_shared<Area>(*this);
}

std::string Area::GetTypeName() const
{
    return "qirstream.Area";
}

} // namespace qirstream
