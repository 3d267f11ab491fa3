#pragma once

#include <QByteArray>
#include <QObject>
#include <QVariantList>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TestQt {

// Records every signal of one object, in emission order, with the emitting thread.
// Connections are direct, so a signal emitted on another thread is recorded there; the record is
// guarded by a mutex.
class SignalRecorder;

// Receives one signal of the watched object and records it under its name. One relay per signal,
// because sender() and senderSignalIndex() do not work for emissions from other threads.
class SignalRelay : public QObject {
    Q_OBJECT
public:
    SignalRelay(SignalRecorder* recorder, std::string name) : m_recorder(recorder), mName(std::move(name)) {}
public slots:
    void OnSignal();

private:
    SignalRecorder* m_recorder;
    std::string mName;
};

class SignalRecorder : public QObject {
    Q_OBJECT
public:
    struct Emission {
        std::string name;
        std::thread::id thread;
    };

    explicit SignalRecorder(QObject* watched);

    std::vector<std::string> Names() const;
    std::vector<Emission> Emissions() const;
    size_t Count(const std::string& name) const;
    void Clear();

    void Record(const std::string& name);

private:
    std::vector<std::unique_ptr<SignalRelay>> m_relays;
    mutable std::mutex mMutex;
    std::vector<Emission> m_emissions;
};

}  // namespace TestQt
