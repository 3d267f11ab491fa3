#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Util {

// One running program per user: the first start owns a well-known name on the session bus; a
// second start finds it taken and asks the owner to come forward ("Activate" of the freedesktop
// application interface) before it ends. A program that is quitting refuses to come forward and
// lets go of the name when its process ends: a start made meanwhile waits for that and goes ahead.

// The name and the object that answers for the running program.
extern const char* const kInstanceBusName;
extern const char* const kInstanceObjectPath;

// Takes the name for this process (on Qt's session-bus connection, so the application object
// must exist). When another process owns it, that one is asked to come forward; while it does not
// (it is quitting, or too busy or too new to answer), the name is watched for it to go, for a
// little longer than a quit may take, and then taken. False when the owner came forward or neither
// answered nor went; without a session bus nothing can be checked and the start goes ahead.
bool ClaimInstanceName();

// After a claim that failed: whether the owner answered and came forward (it is not asked twice).
bool RunningInstanceCameForward();

// From now on Activate is refused as quitting: the program is on its way out and lets go of the
// name when its process ends.
void RefuseActivation();

// Tells the user, on standard error and as a desktop notification when the desktop offers them, that
// the process holding the name does not answer, which process that is and how to end it.
void ReportUnansweringInstance();

// Answers Activate for the running program while it lives: `onActivate` runs on the GUI thread.
class InstanceActivationService {
public:
    explicit InstanceActivationService(std::function<void()> onActivate);
    ~InstanceActivationService();
    InstanceActivationService(const InstanceActivationService&) = delete;
    InstanceActivationService& operator=(const InstanceActivationService&) = delete;

    // False when the object could not be registered (no session bus).
    bool registered() const { return mIsRegistered; }

private:
    class Object;
    std::unique_ptr<Object> mObject;
    bool mIsRegistered = false;
};

}  // namespace Util
