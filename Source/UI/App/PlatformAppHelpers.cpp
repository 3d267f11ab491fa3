#include "Source/UI/App/PlatformAppHelpers.h"

#include "Source/Platform/X11Windows.h"
#include "Source/UI/App/TarvoApp.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QWindow>

#include <atomic>

namespace Corvane {

namespace {

QMetaObject::Connection activationObserver;
QMetaObject::Connection sessionEndObserver;
bool silentActivationPassed = false;
std::atomic<bool> systemQuitting{false};

}  // namespace

void ObserveApplicationActivation(TarvoApp* application, bool silent) {
    auto* guiApplication = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (guiApplication == nullptr) {
        return;
    }
    RemoveActivationObservers();
    QPointer<TarvoApp> target(application);
    activationObserver =
        QObject::connect(guiApplication, &QGuiApplication::applicationStateChanged, application,
                         [target, silent](Qt::ApplicationState state) {
                             if (state != Qt::ApplicationActive || target.isNull()) {
                                 return;
                             }
                             if (target->IsQuitting() || target->IsSelectingCaptureZone()) {
                                 return;
                             }
                             if (silent && !silentActivationPassed) {
                                 silentActivationPassed = true;
                                 return;
                             }
                             QMetaObject::invokeMethod(target.data(), "ShowMainWindow", Qt::DirectConnection);
                         });
    sessionEndObserver = QObject::connect(guiApplication, &QGuiApplication::commitDataRequest, application,
                                          [](QSessionManager&) { SetSystemQuitting(); });
}

void RemoveActivationObservers() {
    QObject::disconnect(activationObserver);
    QObject::disconnect(sessionEndObserver);
}

bool IsSystemQuitting() {
    return systemQuitting.load();
}

void SetSystemQuitting() {
    systemQuitting.store(true);
}

void ActivateApplication(QWindow* window) {
    if (window == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    // Qt's own activation carries the last server time it saw, which the server ignores when the
    // focus moved since: this request says "now".
    Util::X11Windows display;
    display.Activate(static_cast<uint32_t>(window->winId()));
}

void HideFromDock() {}

std::wstring GetAppName() {
    return L"Corvane";
}

}  // namespace Corvane
