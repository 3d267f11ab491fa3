#include "Source/UI/UIType.h"

#include <QQmlEngine>

namespace Corvane {

void UIType::Register() {
    static const bool registered = [] {
        qRegisterMetaType<UIType::AppMode>("Corvane::UIType::AppMode");
        qRegisterMetaType<UIType::SettingsSection>("Corvane::UIType::SettingsSection");
        // The short name of older string-based connections.
        qRegisterMetaType<UIType::SettingsSection>("UIType::SettingsSection");
        qmlRegisterUncreatableType<UIType>("CorvaneType", 1, 0, "UIType", "UIType cannot be instanciated.");
        return true;
    }();
    (void)registered;
}

}  // namespace Corvane
