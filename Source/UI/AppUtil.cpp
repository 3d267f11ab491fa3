#include "Source/UI/AppUtil.h"

namespace Corvane {

AppUtil& AppUtil::Instance() {
    static AppUtil instance;
    return instance;
}

}  // namespace Corvane
