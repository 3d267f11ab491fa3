#include "Source/Platform/CueFunctions.h"

namespace Corsair {

CueFunctions DefaultCueFunctions() {
    CueFunctions functions;
    functions.isAvailable = [] { return false; };
    functions.performProtocolHandshake = [] { return CueProtocolDetails{}; };
    functions.getLastError = [] { return static_cast<int32_t>(kCueServerNotFound); };
    functions.getDeviceCount = [] { return 0; };
    functions.getLedPositionsByDeviceIndex = [](int32_t) { return std::optional<std::vector<int32_t>>{}; };
    functions.setLedsColorsBufferByDeviceIndex = [](int32_t, int32_t, CueLedColor*) { return false; };
    functions.setLedsColorsFlushBufferAsync = [] { return false; };
    functions.subscribeForEvents = [](CueEventCallback, void*) { return false; };
    functions.unsubscribeFromEvents = [] { return false; };
    return functions;
}

}  // namespace Corsair
