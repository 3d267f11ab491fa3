#include "Source/UI/ViewModelCalls.h"

#include "Source/Music/MusicConfigurator.h"
#include "Source/Tracker/ProcessTracker.h"

namespace Corvane {

bool ViewModelCalls::ProcessTrackerWantsAIDetection(const ProcessTracker* tracker) {
    return tracker != nullptr && tracker->GetAIDetectGameEventsEnabled();
}

void ViewModelCalls::ResetMusicConfigurator(MusicConfigurator* configurator) {
    if (configurator != nullptr) {
        configurator->ResetToDefaults();
    }
}

QObject* ViewModelCalls::ProcessTrackerObject(ProcessTracker* tracker) {
    return tracker;
}

}  // namespace Corvane
