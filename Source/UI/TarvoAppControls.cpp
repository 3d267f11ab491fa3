#include "Source/UI/TarvoApp.h"


namespace Corvane {

// Keyboard shortcuts.

void TarvoApp::OnKeyUp(int32_t, uint32_t) {}

void TarvoApp::OnKeyDown(int32_t, uint32_t) {}

void TarvoApp::OnCaptureBlockEnded() {
    // Not built yet.
}

void TarvoApp::LoadShortcuts() {
    // Not built yet.
}

void TarvoApp::SaveShortcuts() {
    // Not built yet.
}

void TarvoApp::RefreshShortcutTexts() {
    // Not built yet.
}

void TarvoApp::SetCapturing(int index) {
    // Not built yet.
    if (mCapturing == index) {
        return;
    }
    mCapturing = index;
    emit CapturingChanged();
}

void TarvoApp::SetShortcuts(const QStringList& shortcuts) {
    // Not built yet.
    if (mShortcuts == shortcuts) {
        return;
    }
    mShortcuts = shortcuts;
    emit ShortcutsChanged();
}

void TarvoApp::SetCaptureBlocked(bool blocked) {
    // Not built yet.
    if (mCaptureBlocked == blocked) {
        return;
    }
    mCaptureBlocked = blocked;
    emit CaptureBlockedChanged();
}

// Areas, brightness, zones and scenes.

void TarvoApp::GetSceneLightData(Core::SceneLightData&) {}

void TarvoApp::OnBrightnessUpdate() {
    // Not built yet.
}

void TarvoApp::OnGroupBrightnessChanged() {
    // Not built yet.
}

void TarvoApp::OnGroupBrightnessChangedDoUpdate() {
    // Not built yet.
}

void TarvoApp::OnStreamingBrightnessChanged() {
    // Not built yet.
}

void TarvoApp::OnEnabledChanged() {
    // Not built yet.
}

void TarvoApp::OnEnabledChangedDoUpdate() {
    // Not built yet.
}

void TarvoApp::OnSelectedAreaChanged() {
    // Not built yet.
}

void TarvoApp::onSyncingOverride(bool) {
    // Not built yet.
}

void TarvoApp::onBrightnessSliderPressed(bool) {
    // Not built yet.
}

void TarvoApp::linkEGToZone(int, QVariantList, std::string) {
    // Not built yet.
}

void TarvoApp::unlinkEGFromZone(int) {
    // Not built yet.
}

void TarvoApp::setSelectedArea(int) {
    // Not built yet.
}

void TarvoApp::SetSelectedAreaObject(QObject*) {
    // Not built yet.
}

void TarvoApp::ChangeBrightness(float) {
    // Not built yet.
}

void TarvoApp::ApplySceneCard(SceneCardData*) {
    // Not built yet.
}

void TarvoApp::SelectAreaData(AreaDataObject&) {
    // Not built yet.
}

void TarvoApp::UpdateIdleColors() {
    // Not built yet.
}

void TarvoApp::PruneSceneSequences() {
    // Not built yet.
}

bool TarvoApp::GetLinkToZoneSupported() const {
    // Not built yet.
    return false;
}

}  // namespace Corvane
