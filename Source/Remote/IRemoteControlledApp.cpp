#include "Source/Remote/IRemoteControlledApp.h"
