#include "Source/UI/CaptureOptionDataObject.h"
