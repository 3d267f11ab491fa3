#include "Source/Platform/FreedMemory.h"

#include <malloc.h>

namespace Util {

void GiveBackFreedMemory() {
    malloc_trim(0);
}

}  // namespace Util
