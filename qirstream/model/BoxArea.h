#pragma once

#include "qirstream/model/IArea.h"
#include "qirstream/model/Location.h"

#include <string>
#include <vector>

namespace qirstream {

// An axis-aligned region given by two opposite corners: the near corner has the smallest X and the
// largest Y (and Z), the far corner the other ones. Subclasses name the corners and say whether
// Z counts.
class BoxArea : public IArea {
public:
    static const char* const NameKey;
    static const char* const InvertedKey;

    ~BoxArea() override = default;

    bool IsInverted() const { return Inverted; }
    void SetInverted(bool inverted) { Inverted = inverted; }
    const std::string& GetName() const { return Name; }
    void SetName(const std::string& name) { Name = name; }

    bool IsInArea(const Location& location) const override;

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;

protected:
    BoxArea() = default;
    BoxArea(const Location& nearCorner, const Location& farCorner, const std::string& name, bool inverted);
    BoxArea(const BoxArea&) = default;
    BoxArea& operator=(const BoxArea&) = default;

    // The keys the two corners are stored under.
    virtual const char* NearCornerKey() const = 0;
    virtual const char* FarCornerKey() const = 0;
    // True when the box also bounds Z; a flat area takes every height.
    virtual bool BoundsDepth() const = 0;

    template <class AreaType>
    static const AreaType* FindByName(const std::vector<const AreaType*>& areas, const std::string& name)
    {
        for (const AreaType* area : areas) {
            if (area->GetName() == name) {
                return area;
            }
        }
        return nullptr;
    }

    Location NearCorner;
    Location FarCorner;

private:
    bool Inverted = false;
    std::string Name;
};

} // namespace qirstream
