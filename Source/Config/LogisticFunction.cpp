#include "Source/Config/LogisticFunction.h"

namespace Corvane::Config {

LogisticFunction::LogisticFunction(float l, float k, float x0) {
    AddScalar<float>("L", l);
    AddScalar<float>("k", k);
    AddScalar<float>("x0", x0);
}

}  // namespace Corvane::Config
