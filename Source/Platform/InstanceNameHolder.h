#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QString>

namespace Util {

// The process that holds the program's name on the session bus, as a second start meets it: asked
// to come forward (Activate), and watched for the name to change hands. Waits run a local event
// loop on the calling thread.
class InstanceNameHolder {
public:
    enum class Answer {
        CameForward,  // it answered Activate
        Quitting,     // it refused: it is on its way out
        NotYet,       // no answer in time, or an error (its object is not up yet, or gone already)
        Changed,      // the name changed hands while it was being asked
    };

    InstanceNameHolder(QDBusConnection bus, const QString& name, const QString& objectPath);

    // Asks the holder to come forward, waiting at most `timeoutMs` for its answer.
    Answer Ask(int timeoutMs);
    // Waits at most `timeoutMs` for the name to change hands; whether it did.
    bool AwaitChange(int timeoutMs);

    static const QString& QuittingError();

private:
    QDBusConnection mBus;
    QString mName;
    QString mObjectPath;
    QDBusServiceWatcher mWatcher;
};

}  // namespace Util
