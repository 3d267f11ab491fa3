#pragma once

#include "qirstream/model/Serializable.h"

namespace qirstream {

// A point in entertainment space; each axis nominally from -1 to 1, stored
// as given.
class Location : public Serializable {
public:
    static const char* const XKey;
    static const char* const YKey;
    static const char* const ZKey;

    Location() = default;
    Location(double x, double y);
    Location(double x, double y, double z);
    Location(const Location&) = default;
    Location& operator=(const Location&) = default;
    ~Location() override = default;

    double GetX() const { return X; }
    double GetY() const { return Y; }
    double GetZ() const { return Z; }
    void SetX(const double& x) { X = x; }
    void SetY(const double& y) { Y = y; }
    void SetZ(const double& z) { Z = z; }

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
    std::string GetTypeName() const override;

private:
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
};

} // namespace qirstream
