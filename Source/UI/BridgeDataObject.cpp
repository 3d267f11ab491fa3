#include "Source/UI/BridgeDataObject.h"

namespace Corvane {

BridgeDataObject::BridgeDataObject(QObject* parent) : QObject(parent) {}

BridgeDataObject::BridgeDataObject(const QString& id, const QString& name, bool current, bool busy, QObject* parent)
    : QObject(parent), mId(id), mName(name), mCurrent(current), mBusy(busy) {}

BridgeDataObject& BridgeDataObject::operator=(const BridgeDataObject& other) {
    if (this != &other) {
        SetId(other.mId);
        SetName(other.mName);
        SetCurrent(other.mCurrent);
        SetBusy(other.mBusy);
    }
    return *this;
}

void BridgeDataObject::SetId(const QString& id) {
    if (mId != id) {
        mId = id;
        emit IDChanged();
    }
}

void BridgeDataObject::SetName(const QString& name) {
    if (mName != name) {
        mName = name;
        emit NameChanged();
    }
}

void BridgeDataObject::SetCurrent(bool current) {
    if (mCurrent != current) {
        mCurrent = current;
        emit CurrentChanged();
    }
}

void BridgeDataObject::SetBusy(bool busy) {
    if (mBusy != busy) {
        mBusy = busy;
        emit BusyChanged();
    }
}

}  // namespace Corvane
