#include "Source/Light/LogindSignalReceiver.h"
