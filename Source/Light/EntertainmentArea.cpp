#include "Source/Light/EntertainmentArea.h"

namespace Qir {

EntertainmentArea::EntertainmentArea(const EntertainmentArea& other)
    : Id(other.Id),
      Name(other.Name),
      OwnerDisplayName(other.OwnerDisplayName),
      Owner(other.Owner),
      LinkedZoneId(other.LinkedZoneId),
      Brightness(other.Brightness.load()),
      BrightnessState(other.BrightnessState),
      OnState(other.OnState),
      LightCount(other.LightCount) {}

EntertainmentArea& EntertainmentArea::operator=(const EntertainmentArea& other) {
    if (this != &other) {
        Id = other.Id;
        Name = other.Name;
        OwnerDisplayName = other.OwnerDisplayName;
        Owner = other.Owner;
        LinkedZoneId = other.LinkedZoneId;
        Brightness.store(other.Brightness.load());
        BrightnessState = other.BrightnessState;
        OnState = other.OnState;
        LightCount = other.LightCount;
    }
    return *this;
}

}  // namespace Qir
