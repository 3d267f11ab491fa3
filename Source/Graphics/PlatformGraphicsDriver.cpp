#include "Source/Graphics/PlatformGraphicsDriver.h"

#include "Source/Graphics/OpenGLGraphics.h"

#include <QGuiApplication>
#include <QScreen>

namespace Graphics {

std::shared_ptr<PlatformGraphicsDriver> PlatformGraphicsDriver::Create(
    const std::shared_ptr<Core::ICoreAccess>& coreAccess) {
    auto driver = std::make_shared<PlatformGraphicsDriver>();
    driver->Init(coreAccess);
    return driver;
}

PlatformGraphicsDriver::PlatformGraphicsDriver() = default;

PlatformGraphicsDriver::~PlatformGraphicsDriver() {
    mObserver.reset();  // disconnects before the callbacks go
}

void PlatformGraphicsDriver::Init(const std::shared_ptr<Core::ICoreAccess>&) {
    mObserver = std::make_unique<QObject>();
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(application, &QGuiApplication::screenAdded, mObserver.get(), [this](QScreen* screen) {
            WatchScreen(screen);
            NotifyDisplayChanged();
        });
        QObject::connect(application, &QGuiApplication::screenRemoved, mObserver.get(),
                         [this](QScreen*) { NotifyDisplayChanged(); });
        for (QScreen* screen : QGuiApplication::screens()) {
            WatchScreen(screen);
        }
    }
    mOpenGLGraphics = std::make_shared<OpenGLGraphics>();
    mGraphicsApi = mOpenGLGraphics;
}

void PlatformGraphicsDriver::WatchScreen(QScreen* screen) {
    QObject::connect(screen, &QScreen::geometryChanged, mObserver.get(),
                     [this](const QRect&) { NotifyDisplayChanged(); });
}

void PlatformGraphicsDriver::GetAdapters(std::vector<Adapter>& adapters) {
    adapters.push_back({1, L"CPU only"});
    adapters.push_back({2, L"CPU and GPU"});
}

std::wstring PlatformGraphicsDriver::GetAdapterName(std::uint64_t) {
    // No device registry ids on this platform: no id names a device.
    return {};
}

}  // namespace Graphics
