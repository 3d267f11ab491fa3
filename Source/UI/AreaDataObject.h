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
    Q_PROPERTY(float groupBrightness READ GetGroupBrightness WRITE SetGroupBrightnessFromUser NOTIFY GroupBrightnessChanged)
    Q_PROPERTY(float streamingBrightness READ GetStreamingBrightness WRITE SetStreamingBrightness NOTIFY StreamingBrightnessChanged)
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

    int GetIndex() const { return m_index; }
    const QString& GetName() const { return m_name; }
    float GetGroupBrightness() const { return m_groupBrightness; }
    float GetStreamingBrightness() const { return m_streamingBrightness; }
    bool GetEnabled() const { return m_enabled; }
    int GetLights() const { return m_lights; }
    const QString& GetOwner() const { return m_owner; }
    bool GetLinkedToZone() const { return m_linkedToZone; }
    bool GetDynamicEnabled() const { return m_dynamicEnabled; }
    const std::string& GetGroupId() const { return m_groupId; }
    void SetGroupId(const std::string& groupId) { m_groupId = groupId; }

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

    int m_index = -1;
    std::string m_groupId;
    QString m_name;
    float m_groupBrightness = 0.0f;
    float m_streamingBrightness = 0.0f;
    bool m_enabled = false;
    int m_lights = 0;
    QString m_owner;
    bool m_linkedToZone = false;
    bool m_dynamicEnabled = false;
};

}  // namespace Corvane
