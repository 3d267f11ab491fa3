#include "Source/UI/NativeEventFilter.h"

#include "Source/Light/ISessionEventSource.h"
#include "Source/Light/LogindSessionSource.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace UI {

PlatformNativeEventFilter::PlatformNativeEventFilter(std::weak_ptr<INativeEventHandler> handler,
                                                     std::unique_ptr<Qir::ISessionEventSource> source)
    : handler(std::move(handler)), source(std::move(source)) {}

PlatformNativeEventFilter::~PlatformNativeEventFilter() {
    if (source && started) {
        source->Stop();
    }
}

void PlatformNativeEventFilter::Start() {
    if (started || !source) {
        return;
    }
    started = source->Start([this](bool sleeping) { Deliver(sleeping); });
}

void PlatformNativeEventFilter::Deliver(bool sleeping) {
    // Called on the source's thread: the handler runs on the GUI thread, when it still exists.
    const std::weak_ptr<INativeEventHandler> target = handler;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target, sleeping] {
            if (const auto locked = target.lock()) {
                sleeping ? locked->OnSuspend() : locked->OnResume();
            }
        },
        Qt::QueuedConnection);
}

std::shared_ptr<NativeEventFilter> CreateNativeEventFilter(const std::weak_ptr<INativeEventHandler>& handler) {
    return std::make_shared<PlatformNativeEventFilter>(handler, std::make_unique<Qir::LogindSessionSource>());
}

}  // namespace UI
