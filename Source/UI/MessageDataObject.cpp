#include "Source/UI/MessageDataObject.h"
