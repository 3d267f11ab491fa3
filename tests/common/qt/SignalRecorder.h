#pragma once

#include <QByteArray>
#include <QObject>
#include <QVariantList>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TestQt {

// Records every signal of one object, in emission order, with its arguments and the emitting thread.
// Connections are direct, so a signal emitted on another thread is recorded there; the record is
// guarded by a mutex.
class SignalRecorder : public QObject {
    Q_OBJECT
public:
    struct Emission {
        std::string name;
        QVariantList arguments;
        std::thread::id thread;
    };

    explicit SignalRecorder(QObject* watched);

    std::vector<std::string> Names() const;
    std::vector<Emission> Emissions() const;
    size_t Count(const std::string& name) const;
    void Clear();

public slots:
    void OnAnySignal();

private:
    QObject* m_watched;
    mutable std::mutex m_mutex;
    std::vector<Emission> m_emissions;
};

}  // namespace TestQt
