#pragma once

namespace Util {

// A deferred action that the executor runs on the GUI thread during its next main-thread pass.
class IExecute {
public:
    virtual ~IExecute() = default;
    virtual void Execute() = 0;
};

}  // namespace Util
