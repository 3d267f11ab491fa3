#include "Source/ScreenCapture/ScreenCastPortal.h"

#include "Source/Platform/Log.h"
#include "Source/ScreenCapture/ScreenCastPortalWorker.h"

#include <QCoreApplication>
#include <QThread>

namespace ScreenCapture {

ScreenCastPortal::ScreenCastPortal(Options options, Handlers handlers) {
    mFinished = handlers.finished;
    mThread = std::make_unique<QThread>();
    mThread->setObjectName("CastPortal");
    mWorker = new ScreenCastPortalWorker(std::move(options), std::move(handlers));
    mWorker->moveToThread(mThread.get());
    QObject::connect(mThread.get(), &QThread::finished, mWorker, &QObject::deleteLater);
    mThread->start();
}

ScreenCastPortal::~ScreenCastPortal() {
    if (QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            mWorker, [worker = mWorker] { worker->Shutdown(); }, Qt::BlockingQueuedConnection);
    }
    mThread->quit();
    mThread->wait();
}

void ScreenCastPortal::Open() {
    if (!QCoreApplication::instance()) {
        // Qt's bus connections and the portal thread's event loop need the application object.
        Util::Log("ScreenCastPortal: no Qt application object, the desktop portal cannot be asked\n");
        if (mFinished) {
            ScreenCastResult result;
            result.message = "the desktop portal cannot be asked without a Qt application object";
            mFinished(std::move(result));
        }
        return;
    }
    QMetaObject::invokeMethod(
        mWorker, [worker = mWorker] { worker->Open(); }, Qt::QueuedConnection);
}

}  // namespace ScreenCapture
