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
        : QObject(parent), m_adapterId(adapterId), m_name(name) {}

    uint32_t GetAdapterId() const { return m_adapterId; }
    const QString& GetName() const { return m_name; }
    void SetAdapterId(uint32_t adapterId) {
        m_adapterId = adapterId;
        emit IdChanged();
    }
    void SetName(const QString& name) {
        m_name = name;
        emit NameChanged();
    }

signals:
    void IdChanged();
    void NameChanged();

private:
    uint32_t m_adapterId = 0;
    QString m_name;
};

}  // namespace Corvane
