#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

namespace Corvane {

// One AI inference adapter, a row of "modelAdapterList". Writes always notify.
class AdapterDataObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(uint32_t adapterId READ GetAdapterId WRITE SetAdapterId NOTIFY IdChanged)
    Q_PROPERTY(QString name READ GetName WRITE SetName NOTIFY NameChanged)

public:
    explicit AdapterDataObject(QObject* parent = nullptr) : QObject(parent) {}
    AdapterDataObject(uint32_t adapterId, const QString& name, QObject* parent = nullptr)
        : QObject(parent), mAdapterId(adapterId), mName(name) {}

    uint32_t GetAdapterId() const { return mAdapterId; }
    const QString& GetName() const { return mName; }
    void SetAdapterId(uint32_t adapterId) {
        mAdapterId = adapterId;
        emit IdChanged();
    }
    void SetName(const QString& name) {
        mName = name;
        emit NameChanged();
    }

signals:
    void IdChanged();
    void NameChanged();

private:
    uint32_t mAdapterId = 0;
    QString mName;
};

}  // namespace Corvane
