#include "Source/UI/AdapterDataObject.h"
