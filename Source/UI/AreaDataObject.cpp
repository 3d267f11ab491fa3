#include "Source/UI/AreaDataObject.h"

#include <cmath>

namespace Corvane {

namespace {

// NaN never equals itself, so a NaN on either side always counts as a change.
bool FloatDiffers(float a, float b) {
    return a != b || std::isnan(a) || std::isnan(b);
}

}  // namespace

AreaDataObject::AreaDataObject(QObject* parent) : QObject(parent) {}

AreaDataObject::AreaDataObject(int index, const std::string& groupId, const QString& name, bool enabled, int lights,
                               float groupBrightness, float streamingBrightness, const QString& owner,
                               bool linkedToZone, bool dynamicEnabled, QObject* parent)
    : QObject(parent),
      m_index(index),
      m_groupId(groupId),
      m_name(name),
      m_groupBrightness(groupBrightness),
      m_streamingBrightness(streamingBrightness),
      m_enabled(enabled),
      m_lights(lights),
      m_owner(owner),
      m_linkedToZone(linkedToZone),
      m_dynamicEnabled(dynamicEnabled) {}

bool AreaDataObject::operator==(const AreaDataObject& other) const {
    return m_index == other.m_index && m_groupId == other.m_groupId && m_name == other.m_name &&
           m_groupBrightness == other.m_groupBrightness && m_streamingBrightness == other.m_streamingBrightness &&
           m_enabled == other.m_enabled && m_lights == other.m_lights && m_owner == other.m_owner &&
           m_linkedToZone == other.m_linkedToZone && m_dynamicEnabled == other.m_dynamicEnabled;
}

AreaDataObject& AreaDataObject::operator=(const AreaDataObject& other) {
    if (this == &other) {
        return *this;
    }
    SetIndex(other.m_index);
    m_groupId = other.m_groupId;
    SetName(other.m_name);
    SetGroupBrightness(other.m_groupBrightness, FloatDiffers(m_groupBrightness, other.m_groupBrightness));
    SetStreamingBrightness(other.m_streamingBrightness);
    SetEnabled(other.m_enabled, false);
    SetLights(other.m_lights);
    SetOwner(other.m_owner);
    m_linkedToZone = other.m_linkedToZone;
    SetDynamicEnabled(other.m_dynamicEnabled);
    return *this;
}

void AreaDataObject::SetIndex(int index) {
    if (m_index != index) {
        m_index = index;
        emit IndexChanged();
    }
}

void AreaDataObject::SetName(const QString& name) {
    if (m_name != name) {
        m_name = name;
        emit NameChanged();
    }
}

void AreaDataObject::SetStreamingBrightness(float brightness) {
    if (FloatDiffers(m_streamingBrightness, brightness)) {
        m_streamingBrightness = brightness;
        emit StreamingBrightnessChanged();
    }
}

void AreaDataObject::SetLights(int lights) {
    if (m_lights != lights) {
        m_lights = lights;
        emit LightsChanged();
    }
}

void AreaDataObject::SetOwner(const QString& owner) {
    if (m_owner != owner) {
        m_owner = owner;
        emit OwnerChanged();
    }
}

void AreaDataObject::SetLinkedToZone(bool linked) {
    if (m_linkedToZone != linked) {
        m_linkedToZone = linked;
        emit LinkedToZoneChanged();
    }
}

void AreaDataObject::SetDynamicEnabled(bool dynamicEnabled) {
    if (m_dynamicEnabled != dynamicEnabled) {
        m_dynamicEnabled = dynamicEnabled;
        emit DynamicEnabledChanged();
    }
}

void AreaDataObject::SetGroupBrightness(float brightness, bool doUpdate) {
    if (!FloatDiffers(m_groupBrightness, brightness)) {
        return;
    }
    m_groupBrightness = brightness;
    emit GroupBrightnessChanged();
    if (doUpdate) {
        emit GroupBrightnessChangedDoUpdate();
    }
}

void AreaDataObject::SetEnabled(bool enabled, bool doUpdate) {
    if (m_enabled == enabled) {
        return;
    }
    m_enabled = enabled;
    emit EnabledChanged();
    if (doUpdate) {
        emit EnabledChangedDoUpdate();
    }
}

}  // namespace Corvane
