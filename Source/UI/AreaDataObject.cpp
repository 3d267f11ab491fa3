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
      mIndex(index),
      mGroupId(groupId),
      mName(name),
      mGroupBrightness(groupBrightness),
      mStreamingBrightness(streamingBrightness),
      mEnabled(enabled),
      mLights(lights),
      mOwner(owner),
      mLinkedToZone(linkedToZone),
      mDynamicEnabled(dynamicEnabled) {}

bool AreaDataObject::operator==(const AreaDataObject& other) const {
    return mIndex == other.mIndex && mGroupId == other.mGroupId && mName == other.mName &&
           mGroupBrightness == other.mGroupBrightness && mStreamingBrightness == other.mStreamingBrightness &&
           mEnabled == other.mEnabled && mLights == other.mLights && mOwner == other.mOwner &&
           mLinkedToZone == other.mLinkedToZone && mDynamicEnabled == other.mDynamicEnabled;
}

AreaDataObject& AreaDataObject::operator=(const AreaDataObject& other) {
    if (this == &other) {
        return *this;
    }
    SetIndex(other.mIndex);
    mGroupId = other.mGroupId;
    SetName(other.mName);
    SetGroupBrightness(other.mGroupBrightness, FloatDiffers(mGroupBrightness, other.mGroupBrightness));
    SetStreamingBrightness(other.mStreamingBrightness);
    SetEnabled(other.mEnabled, false);
    SetLights(other.mLights);
    SetOwner(other.mOwner);
    mLinkedToZone = other.mLinkedToZone;
    SetDynamicEnabled(other.mDynamicEnabled);
    return *this;
}

void AreaDataObject::SetIndex(int index) {
    if (mIndex != index) {
        mIndex = index;
        emit IndexChanged();
    }
}

void AreaDataObject::SetName(const QString& name) {
    if (mName != name) {
        mName = name;
        emit NameChanged();
    }
}

void AreaDataObject::SetStreamingBrightness(float brightness) {
    if (FloatDiffers(mStreamingBrightness, brightness)) {
        mStreamingBrightness = brightness;
        emit StreamingBrightnessChanged();
    }
}

void AreaDataObject::SetLights(int lights) {
    if (mLights != lights) {
        mLights = lights;
        emit LightsChanged();
    }
}

void AreaDataObject::SetOwner(const QString& owner) {
    if (mOwner != owner) {
        mOwner = owner;
        emit OwnerChanged();
    }
}

void AreaDataObject::SetLinkedToZone(bool linked) {
    if (mLinkedToZone != linked) {
        mLinkedToZone = linked;
        emit LinkedToZoneChanged();
    }
}

void AreaDataObject::SetDynamicEnabled(bool dynamicEnabled) {
    if (mDynamicEnabled != dynamicEnabled) {
        mDynamicEnabled = dynamicEnabled;
        emit DynamicEnabledChanged();
    }
}

void AreaDataObject::SetGroupBrightness(float brightness, bool doUpdate) {
    if (!FloatDiffers(mGroupBrightness, brightness)) {
        return;
    }
    mGroupBrightness = brightness;
    emit GroupBrightnessChanged();
    if (doUpdate) {
        emit GroupBrightnessChangedDoUpdate();
    }
}

void AreaDataObject::SetEnabled(bool enabled, bool doUpdate) {
    if (mEnabled == enabled) {
        return;
    }
    mEnabled = enabled;
    emit EnabledChanged();
    if (doUpdate) {
        emit EnabledChangedDoUpdate();
    }
}

}  // namespace Corvane
