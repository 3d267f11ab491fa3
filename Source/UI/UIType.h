#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace Corvane {

// The enumerations shared by the program and the QML screens (QML type "UIType" of "CorvaneType"
// 1.0). Never instantiated. The values are stored and compared numerically, so they are fixed.
class UIType : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(UIType)
    QML_UNCREATABLE("UIType cannot be instanciated.")

public:
    enum AppMode : int32_t { Scenes = 0, Games = 1, Audio = 2, Video = 3 };
    Q_ENUM(AppMode)

    enum SettingsSection : int32_t {
        Bridges = 0,
        EntertainmentAreas = 1,
        General = 2,
        DisplayPreferences = 3,
        KeyboardShortcuts = 4,
        CheckForUpdates = 5,
        About = 6,
        Messaging = 7,
        Feedback = 8,
        GamePreferences = 9,
        AudioPreferences = 10,
        DeveloperOptions = 11,
    };
    Q_ENUM(SettingsSection)

    // Registers the uncreatable QML type and the meta types; safe to call more than once.
    static void Register();

    // True for the two screen-capture modes (Games and Video).
    static bool IsCaptureMode(int32_t mode) { return (mode | 2) == 3; }

private:
    UIType() = default;
};

}  // namespace Corvane
