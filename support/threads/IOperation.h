#pragma once

namespace support {

// A piece of work handed out by an executor or a signal emission.
class IOperation {
public:
    virtual ~IOperation() = default;

    // Returns when the work has finished or has been cancelled.
    virtual void wait() = 0;
    // Whether cancel() may be called.
    virtual bool is_cancelable() const = 0;
    // Stops the work if it has not started yet.
    virtual void cancel() = 0;
};

}  // namespace support
