#pragma once

#include <QObject>
#include <QString>

class QQmlContext;
class QQmlEngine;

namespace CorvaneShot {

// Publishes fake view models under the names the QML screens bind to ("tarvo", "settings",
// "generalPreferences", "usrmsg", "musicConfig", "sceneCardController", "modelEntertainmentArea",
// "modelBridge", "modelColorPalette"), made from the QML files of qrc:/fakes/, and "fakeWheel", which
// places fake droplets on the colour wheel, and "fakeCaptureFrames", which hands the capture debug
// view a frame. The fakes live as long as this object; they hold plain
// properties, and their invokables only record their calls.
class FakeQmlContext : public QObject {
    Q_OBJECT

public:
    explicit FakeQmlContext(QQmlEngine& engine, QObject* parent = nullptr);

    // Runs a JavaScript statement against the fakes (for example "tarvo.connected = false"), in
    // the scope of `scope` when given (its ids, properties and functions); returns the error
    // text, empty on success.
    QString Evaluate(const QString& statement, QObject* scope = nullptr);

    QObject* Tarvo() const { return mTarvo; }

private:
    QObject* Create(const QString& file);

    QQmlEngine& mEngine;
    QQmlContext* mContext = nullptr;
    QObject* mTarvo = nullptr;
};

}  // namespace CorvaneShot
