#pragma once

class QObject;

namespace Corvane {

class MusicConfigurator;
class ProcessTracker;

// Calls into view models whose headers cannot share a source file with the application object's
// header (they declare names of their own that the application core also declares).
class ViewModelCalls {
public:
    static bool ProcessTrackerWantsAIDetection(const ProcessTracker* tracker);
    static void ResetMusicConfigurator(MusicConfigurator* configurator);
    // The tracker as a Qt object, for connections by signal name; null for none.
    static QObject* ProcessTrackerObject(ProcessTracker* tracker);
};

}  // namespace Corvane
