#include "Source/ScreenCapture/ScreenCastPortal.h"

#include "Source/Platform/Log.h"
#include "Source/ScreenCapture/ScreenCastPortalWorker.h"

#include <QCoreApplication>
#include <QThread>

namespace ScreenCapture {

ScreenCastPortal::ScreenCastPortal(Options options, Handlers handlers)
{
    finished_ = handlers.finished;
    thread_ = std::make_unique<QThread>();
    thread_->setObjectName("CastPortal");
    worker_ = new ScreenCastPortalWorker(std::move(options), std::move(handlers));
    worker_->moveToThread(thread_.get());
    QObject::connect(thread_.get(), &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start();
}

ScreenCastPortal::~ScreenCastPortal()
{
    if (QCoreApplication::instance()) {
        QMetaObject::invokeMethod(worker_, [worker = worker_] { worker->Shutdown(); }, Qt::BlockingQueuedConnection);
    }
    thread_->quit();
    thread_->wait();
}

void ScreenCastPortal::Open()
{
    if (!QCoreApplication::instance()) {
        // Qt's bus connections and the portal thread's event loop need the application object.
        Util::Log("ScreenCastPortal: no Qt application object, the desktop portal cannot be asked\n");
        if (finished_) {
            ScreenCastResult result;
            result.message = "the desktop portal cannot be asked without a Qt application object";
            finished_(std::move(result));
        }
        return;
    }
    QMetaObject::invokeMethod(worker_, [worker = worker_] { worker->Open(); }, Qt::QueuedConnection);
}

}  // namespace ScreenCapture
