#pragma once

#include <QObject>
#include <QString>

namespace Corvane {

// One game capture preset, a row of "modelGamePreset"; its title never changes.
class CaptureOptionDataObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ GetTitle NOTIFY TitleChanged)

public:
    explicit CaptureOptionDataObject(const QString& title = QString(), QObject* parent = nullptr)
        : QObject(parent), mTitle(title) {}

    const QString& GetTitle() const { return mTitle; }

signals:
    void TitleChanged();

private:
    QString mTitle;
};

}  // namespace Corvane
