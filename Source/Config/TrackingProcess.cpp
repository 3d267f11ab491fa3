#include "Source/Config/TrackingProcess.h"

namespace Corvane::Config {

TrackingProcess::TrackingProcess(const std::string& path, const std::string& sandboxTarget,
                                 const std::string& sandboxName) {
    AddScalar<std::string>("Path", path);
    AddScalar<std::string>("SandboxTarget", sandboxTarget);
    AddScalar<std::string>("SandboxName", sandboxName);
}

}  // namespace Corvane::Config
