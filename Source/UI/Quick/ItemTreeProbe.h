#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

class QJsonObject;
class QQuickItem;
class QQuickWindow;

namespace Corvane {

// A test aid, off unless the variable CORVANE_UI_PROBE names a folder: a test that drives the
// running program with real pointer events asks through that folder what its windows show. When the
// file "request" appears there (its text a sequence number), the probe removes it and writes, for
// every visible Qt Quick window, a picture of the window's own rendering ("window-<n>.bmp") and
// "tree.json": the window's place on the screen and every visible item with its rectangle in the
// window, effective opacity, clipping, input and texts, for each item that takes clicks the item
// a press at its centre reaches, for each text (shown or typed) the pictures and texts painted over
// its lines ("coveredBy"), and for a text wrapped onto several lines the text of each ("lines").
// "done" then holds the sequence number.
class ItemTreeProbe : public QObject {
    Q_OBJECT

public:
    // The probe of the folder named by CORVANE_UI_PROBE, owned by `parent`; null when unset.
    static ItemTreeProbe* StartFromEnvironment(QObject* parent);

    ItemTreeProbe(const QString& folder, QObject* parent);

    // The item that a left press at `scenePoint` reaches, searched as Qt Quick delivers it: topmost
    // first in paint order, past invisible and disabled items and outside clipping items, to an
    // item that takes left presses (a text only on a link); null when none does.
    static QQuickItem* ReceiverAt(QQuickItem* item, const QPointF& scenePoint);

    // A shown text and a picture or text painted over its laid-out lines.
    struct CoveredText {
        QQuickItem* text;
        QQuickItem* cover;
    };
    // Every shown text of the window with what is painted over it, each pair once, in paint order.
    // Only what shows counts: items clipped away, hidden behind a blurred copy or nearly transparent
    // are left out, and so are a text's own children and ancestors.
    static std::vector<CoveredText> CoveredTexts(QQuickWindow* window);

private:
    void Poll();
    void Dump(const QString& sequence);
    QJsonObject DescribeWindow(QQuickWindow* window, int number);

    QString mFolder;
    QTimer mTimer;
};

}  // namespace Corvane
