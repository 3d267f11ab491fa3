// Runs the Qt Quick tests of the QML screens with the fake view models of corvane-shot published
// in every test engine.
#include <QQmlEngine>
#include <QtQuickTest>

#include "Source/UI/Quick/CustomQuickWindow.h"
#include "tools/corvane-shot/FakeQmlContext.h"

class QmlTestSetup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        // The main and update windows are the program's own window class, as in the program.
        Corvane::CustomQuickWindow::Register();
        new CorvaneShot::FakeQmlContext(*engine, engine);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(corvane_qml, QmlTestSetup)

#include "QmlTestMain.moc"
