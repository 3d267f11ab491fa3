#pragma once

#include "Source/Tracker/AIResult.h"

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QQuickPaintedItem>

#include <atomic>
#include <memory>
#include <vector>

namespace Graphics {
class IBitmap;
}
namespace Util {
class Executor;
}

namespace Corvane {

// The developer view of the detector: the model-input image with the latest detections drawn over
// it (green: drove the effect, red: did not), their classes and scores, and the result's timings
// as the item's properties "infDuration", "ppDuration", "rcDuration", "accuracy", "detectedClass".
class AIDebugImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(CorvaneAIDebugImage)

public:
    explicit AIDebugImage(QQuickItem* parent = nullptr);

    // Copies the result and the bitmap's pixels and asks for a repaint; dropped while a paint runs.
    void Update(const std::shared_ptr<Graphics::IBitmap>& bitmap, const AIResult& result);
    void paint(QPainter* painter) override;
    void SetExecutor(std::shared_ptr<Util::Executor> executor);

private:
    bool TryTake();
    void Release();

    QImage mImage;
    std::vector<uint8_t> mPixels;
    AIResult mResult;
    std::atomic<uint8_t> mBusy{0};
    std::shared_ptr<Util::Executor> mExecutor;
};

}  // namespace Corvane
