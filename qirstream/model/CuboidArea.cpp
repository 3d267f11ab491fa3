#include "qirstream/model/CuboidArea.h"

namespace qirstream {

const char* const CuboidArea::TopFrontLeftKey = "TopFrontLeft";
const char* const CuboidArea::BottomBackRightKey = "BottomBackRight";

namespace {
constexpr double third = 1.0 / 3.0;
} // namespace

const CuboidArea CuboidArea::All(Location(-1, 1, 1), Location(1, -1, -1), "All", false);
const CuboidArea CuboidArea::Front(Location(-1, 1, 1), Location(1, 0, -1), "Front", false);
const CuboidArea CuboidArea::Back(Location(-1, 0, 1), Location(1, -1, -1), "Back", false);
const CuboidArea CuboidArea::Left(Location(-1, 1, 1), Location(-third, -1, -1), "Left", false);
const CuboidArea CuboidArea::CenterLR(Location(-third, 1, 1), Location(third, -1, -1), "CenterLR", false);
const CuboidArea CuboidArea::Right(Location(third, 1, 1), Location(1, -1, -1), "Right", false);
const CuboidArea CuboidArea::Top(Location(-1, 1, 1), Location(1, -1, third), "Top", false);
const CuboidArea CuboidArea::CenterTB(Location(-1, 1, third), Location(1, -1, -third), "CenterTB", false);
const CuboidArea CuboidArea::Bottom(Location(-1, 1, -third), Location(1, -1, -1), "Bottom", false);
const CuboidArea CuboidArea::FrontLeft(Location(-1, 1, 1), Location(-third, 0, -1), "FrontLeft", false);
const CuboidArea CuboidArea::FrontCenterLR(Location(-third, 1, 1), Location(third, 0, -1), "FrontCenterLR", false);
const CuboidArea CuboidArea::FrontRight(Location(third, 1, 1), Location(1, 0, -1), "FrontRight", false);
const CuboidArea CuboidArea::BackLeft(Location(-1, 0, 1), Location(-third, -1, -1), "BackLeft", false);
const CuboidArea CuboidArea::BackCenterLR(Location(-third, 0, 1), Location(third, -1, -1), "BackCenterLR", false);
const CuboidArea CuboidArea::BackRight(Location(third, 0, 1), Location(1, -1, -1), "BackRight", false);
const CuboidArea CuboidArea::FrontTop(Location(-1, 1, 1), Location(1, 0, third), "FrontTop", false);
const CuboidArea CuboidArea::FrontCenterTB(Location(-1, 1, third), Location(1, 0, -third), "FrontCenterTB", false);
const CuboidArea CuboidArea::FrontBottom(Location(-1, 1, -third), Location(1, 0, -1), "FrontBottom", false);
const CuboidArea CuboidArea::FrontTopLeft(Location(-1, 1, 1), Location(-third, 0, third), "FrontTopLeft", false);
const CuboidArea CuboidArea::FrontTopCenter(Location(-third, 1, 1), Location(third, 0, third), "FrontTopCenter", false);
const CuboidArea CuboidArea::FrontTopRight(Location(third, 1, 1), Location(1, 0, third), "FrontTopRight", false);
const CuboidArea CuboidArea::FrontCenterLeft(Location(-1, 1, third), Location(-third, 0, -third), "FrontCenterLeft",
                                             false);
const CuboidArea CuboidArea::FrontCenterCenter(Location(-third, 1, third), Location(third, 0, -third),
                                               "FrontCenterCenter", false);
const CuboidArea CuboidArea::FrontCenterRight(Location(third, 1, third), Location(1, 0, -third), "FrontCenterRight",
                                              false);
const CuboidArea CuboidArea::FrontBottomLeft(Location(-1, 1, -third), Location(-third, 0, -1), "FrontBottomLeft",
                                             false);
const CuboidArea CuboidArea::FrontBottomCenter(Location(-third, 1, -third), Location(third, 0, -1), "FrontBottomCenter",
                                               false);
const CuboidArea CuboidArea::FrontBottomRight(Location(third, 1, -third), Location(1, 0, -1), "FrontBottomRight",
                                              false);

const std::vector<const CuboidArea*> CuboidArea::PredefinedAreas = {
    &All,
    &Front,
    &Back,
    &Left,
    &CenterLR,
    &Right,
    &Top,
    &CenterTB,
    &Bottom,
    &FrontLeft,
    &FrontCenterLR,
    &FrontRight,
    &BackLeft,
    &BackCenterLR,
    &BackRight,
    &FrontTop,
    &FrontCenterTB,
    &FrontBottom,
    &FrontTopLeft,
    &FrontTopCenter,
    &FrontTopRight,
    &FrontCenterLeft,
    &FrontCenterCenter,
    &FrontCenterRight,
    &FrontBottomLeft,
    &FrontBottomCenter,
    &FrontBottomRight,
};

CuboidArea::CuboidArea(const Location& topFrontLeft, const Location& bottomBackRight, const std::string& name,
                       bool inverted)
    : BoxArea(topFrontLeft, bottomBackRight, name, inverted)
{
}

const CuboidArea* CuboidArea::GetAreaByName(const std::string& name)
{
    return FindByName(PredefinedAreas, name);
}

std::shared_ptr<IArea> CuboidArea::Clone() const
{
    return std::make_shared<CuboidArea>(*this);
}

std::string CuboidArea::GetTypeName() const
{
    return "qirstream.CuboidArea";
}

} // namespace qirstream
