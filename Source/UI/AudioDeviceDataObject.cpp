#include "Source/UI/AudioDeviceDataObject.h"
