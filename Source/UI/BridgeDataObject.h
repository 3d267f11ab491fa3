#pragma once

#include <QObject>
#include <QString>

namespace Corvane {

// One known bridge, as a row of "modelBridge" and as the selected bridge. Two bridges are the same
// bridge when their ids are equal.
class BridgeDataObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString id READ GetId WRITE SetId NOTIFY IDChanged)
    Q_PROPERTY(QString name READ GetName WRITE SetName NOTIFY NameChanged)
    Q_PROPERTY(bool current READ GetCurrent WRITE SetCurrent NOTIFY CurrentChanged)
    Q_PROPERTY(bool busy READ GetBusy WRITE SetBusy NOTIFY BusyChanged)

public:
    explicit BridgeDataObject(QObject* parent = nullptr);
    BridgeDataObject(const QString& id, const QString& name, bool current, bool busy, QObject* parent = nullptr);

    bool operator==(const BridgeDataObject& other) const { return mId == other.mId; }
    bool operator!=(const BridgeDataObject& other) const { return !(*this == other); }
    BridgeDataObject& operator=(const BridgeDataObject& other);

    const QString& GetId() const { return mId; }
    const QString& GetName() const { return mName; }
    bool GetCurrent() const { return mCurrent; }
    bool GetBusy() const { return mBusy; }

    void SetId(const QString& id);
    void SetName(const QString& name);
    void SetCurrent(bool current);
    void SetBusy(bool busy);

signals:
    void IDChanged();
    void NameChanged();
    void CurrentChanged();
    void BusyChanged();

private:
    QString mId;
    QString mName;
    bool mCurrent = false;
    bool mBusy = false;
};

}  // namespace Corvane
