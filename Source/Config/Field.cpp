#include "Source/Config/Field.h"

namespace Core::Config {

bool ConfigurationChanged = false;

}  // namespace Core::Config
