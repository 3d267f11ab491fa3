#include "Source/Light/Monitors/LogindSignalReceiver.h"
