#pragma once

#include <string>

#include "BridgeModel.h"

namespace bridgesim {

// Reads a bridge fixture (JSON) into the model. The format is described in fixtures/README.md.
class FixtureLoader {
public:
    static bool loadFile(const std::string& path, BridgeModel& model, std::string& error);
    static bool loadText(const std::string& text, BridgeModel& model, std::string& error);
};

}  // namespace bridgesim
