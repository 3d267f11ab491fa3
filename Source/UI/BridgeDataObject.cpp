#include "Source/UI/BridgeDataObject.h"

namespace Corvane {

BridgeDataObject::BridgeDataObject(QObject* parent) : QObject(parent) {}

BridgeDataObject::BridgeDataObject(const QString& id, const QString& name, bool current, bool busy, QObject* parent)
    : QObject(parent), m_id(id), m_name(name), m_current(current), m_busy(busy) {}

BridgeDataObject& BridgeDataObject::operator=(const BridgeDataObject& other) {
    if (this != &other) {
        SetId(other.m_id);
        SetName(other.m_name);
        SetCurrent(other.m_current);
        SetBusy(other.m_busy);
    }
    return *this;
}

void BridgeDataObject::SetId(const QString& id) {
    if (m_id != id) {
        m_id = id;
        emit IDChanged();
    }
}

void BridgeDataObject::SetName(const QString& name) {
    if (m_name != name) {
        m_name = name;
        emit NameChanged();
    }
}

void BridgeDataObject::SetCurrent(bool current) {
    if (m_current != current) {
        m_current = current;
        emit CurrentChanged();
    }
}

void BridgeDataObject::SetBusy(bool busy) {
    if (m_busy != busy) {
        m_busy = busy;
        emit BusyChanged();
    }
}

}  // namespace Corvane
