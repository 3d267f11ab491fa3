#pragma once

#include <QObject>
#include <QString>

#include <string>

namespace Corvane {

// One entertainment area of the bridge, as a row of "modelEntertainmentArea" and as the selected area.
// Writes from QML to groupBrightness and enabled count as user changes that must reach the bridge:
// they also raise the DoUpdate signals.
class AreaDataObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(int index READ GetIndex WRITE SetIndex NOTIFY IndexChanged)
    Q_PROPERTY(QString name READ GetName WRITE SetName NOTIFY NameChanged)
    Q_PROPERTY(
        float groupBrightness READ GetGroupBrightness WRITE SetGroupBrightnessFromUser NOTIFY GroupBrightnessChanged)
    Q_PROPERTY(float streamingBrightness READ GetStreamingBrightness WRITE SetStreamingBrightness NOTIFY
                   StreamingBrightnessChanged)
    Q_PROPERTY(bool enabled READ GetEnabled WRITE SetEnabledFromUser NOTIFY EnabledChanged)
    Q_PROPERTY(int lights READ GetLights WRITE SetLights NOTIFY LightsChanged)
    Q_PROPERTY(QString owner READ GetOwner WRITE SetOwner NOTIFY OwnerChanged)
    Q_PROPERTY(bool linkedToZone READ GetLinkedToZone WRITE SetLinkedToZone NOTIFY LinkedToZoneChanged)
    Q_PROPERTY(bool dynamicEnabled READ GetDynamicEnabled WRITE SetDynamicEnabled NOTIFY DynamicEnabledChanged)

public:
    explicit AreaDataObject(QObject* parent = nullptr);
    AreaDataObject(int index, const std::string& groupId, const QString& name, bool enabled, int lights,
                   float groupBrightness, float streamingBrightness, const QString& owner, bool linkedToZone,
                   bool dynamicEnabled, QObject* parent = nullptr);

    bool operator==(const AreaDataObject& other) const;
    bool operator!=(const AreaDataObject& other) const { return !(*this == other); }
    AreaDataObject& operator=(const AreaDataObject& other);

    int GetIndex() const { return mIndex; }
    const QString& GetName() const { return mName; }
    float GetGroupBrightness() const { return mGroupBrightness; }
    float GetStreamingBrightness() const { return mStreamingBrightness; }
    bool GetEnabled() const { return mEnabled; }
    int GetLights() const { return mLights; }
    const QString& GetOwner() const { return mOwner; }
    bool GetLinkedToZone() const { return mLinkedToZone; }
    bool GetDynamicEnabled() const { return mDynamicEnabled; }
    const std::string& GetGroupId() const { return mGroupId; }
    void SetGroupId(const std::string& groupId) { mGroupId = groupId; }

    void SetIndex(int index);
    void SetName(const QString& name);
    void SetStreamingBrightness(float brightness);
    void SetLights(int lights);
    void SetOwner(const QString& owner);
    void SetLinkedToZone(bool linked);
    void SetDynamicEnabled(bool dynamicEnabled);
    void SetGroupBrightness(float brightness, bool doUpdate);
    void SetEnabled(bool enabled, bool doUpdate);

signals:
    void IndexChanged();
    void NameChanged();
    void GroupBrightnessChanged();
    void GroupBrightnessChangedDoUpdate();
    void StreamingBrightnessChanged();
    void EnabledChanged();
    void EnabledChangedDoUpdate();
    void LightsChanged();
    void OwnerChanged();
    void LinkedToZoneChanged();
    void DynamicEnabledChanged();

private:
    void SetGroupBrightnessFromUser(float brightness) { SetGroupBrightness(brightness, true); }
    void SetEnabledFromUser(bool enabled) { SetEnabled(enabled, true); }

    int mIndex = -1;
    std::string mGroupId;
    QString mName;
    float mGroupBrightness = 0.0f;
    float mStreamingBrightness = 0.0f;
    bool mEnabled = false;
    int mLights = 0;
    QString mOwner;
    bool mLinkedToZone = false;
    bool mDynamicEnabled = false;
};

}  // namespace Corvane
