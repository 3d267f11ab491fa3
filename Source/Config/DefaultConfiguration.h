#pragma once

#include <memory>
#include <string>

#include "Source/Config/Configuration.h"

namespace Corvane::Config {

// Builds the whole settings tree with every built-in default and wraps it in the configuration of
// the run: "config.json" with the hash file ".cfg" in the application data folder, public settings on.
std::shared_ptr<Configuration> CreateDefaultConfiguration();
// The same, with the files in the given folder (tests and tools).
std::shared_ptr<Configuration> CreateDefaultConfiguration(const std::string& dataFolder);

// The built-in default sections, for callers that build a configuration of their own.
Core::Config::CoreConfig CreateDefaultCoreConfig();
AppConfig CreateDefaultAppConfig();

// The names of the default capture layouts of the video (0) and the games (1) mode.
const std::string& GetDefaultPresetName(unsigned int index);

}  // namespace Corvane::Config
