#include "tests/common/qt/SignalRecorder.h"

#include <QMetaMethod>
#include <QMetaObject>

#include <algorithm>

namespace TestQt {

void SignalRelay::OnSignal() {
    m_recorder->Record(mName);
}

SignalRecorder::SignalRecorder(QObject* watched) {
    const QMetaObject* meta = watched->metaObject();
    const QMetaObject& relayMeta = SignalRelay::staticMetaObject;
    const QMetaMethod slot = relayMeta.method(relayMeta.indexOfSlot("OnSignal()"));
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal && method.enclosingMetaObject() != &QObject::staticMetaObject) {
            m_relays.push_back(std::make_unique<SignalRelay>(this, method.name().toStdString()));
            QObject::connect(watched, method, m_relays.back().get(), slot, Qt::DirectConnection);
        }
    }
}

void SignalRecorder::Record(const std::string& name) {
    Emission emission{name, std::this_thread::get_id()};
    std::lock_guard<std::mutex> lock(mMutex);
    m_emissions.push_back(std::move(emission));
}

std::vector<std::string> SignalRecorder::Names() const {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<std::string> names;
    for (const Emission& emission : m_emissions) {
        names.push_back(emission.name);
    }
    return names;
}

std::vector<SignalRecorder::Emission> SignalRecorder::Emissions() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return m_emissions;
}

size_t SignalRecorder::Count(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mMutex);
    return static_cast<size_t>(std::count_if(m_emissions.begin(), m_emissions.end(),
                                             [&](const Emission& emission) { return emission.name == name; }));
}

void SignalRecorder::Clear() {
    std::lock_guard<std::mutex> lock(mMutex);
    m_emissions.clear();
}

}  // namespace TestQt
