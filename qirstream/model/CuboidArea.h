#pragma once

#include "qirstream/model/IArea.h"
#include "qirstream/model/Location.h"

#include <string>
#include <vector>

namespace qirstream {

// An axis-aligned box of entertainment space, given by its top-front-left
// corner (smallest X, largest Y, largest Z) and its bottom-back-right corner.
class CuboidArea : public IArea {
public:
    static const char* const NameKey;
    static const char* const TopFrontLeftKey;
    static const char* const BottomBackRightKey;
    static const char* const InvertedKey;

    CuboidArea() = default;
    CuboidArea(const Location& topFrontLeft, const Location& bottomBackRight, const std::string& name, bool inverted);
    CuboidArea(const CuboidArea&) = default;
    CuboidArea& operator=(const CuboidArea&) = default;
    ~CuboidArea() override = default;

    const Location& GetTopFrontLeft() const { return TopFrontLeft; }
    void SetTopFrontLeft(const Location& location) { TopFrontLeft = location; }
    const Location& GetBottomBackRight() const { return BottomBackRight; }
    void SetBottomBackRight(const Location& location) { BottomBackRight = location; }
    bool IsInverted() const { return Inverted; }
    void SetInverted(bool inverted) { Inverted = inverted; }
    const std::string& GetName() const { return Name; }
    void SetName(const std::string& name) { Name = name; }

    std::shared_ptr<IArea> Clone() const override;
    bool IsInArea(const Location& location) const override;

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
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

private:
    Location TopFrontLeft;
    Location BottomBackRight;
    bool Inverted = false;
    std::string Name;
};

} // namespace qirstream
