#pragma once

#include <QObject>
#include <QString>

namespace Corvane {

// One audio source, a row of "modelAudioDevicesList". Writes always notify.
class AudioDeviceDataObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ GetTitle WRITE SetTitle NOTIFY TitleChanged)
    Q_PROPERTY(QString icon READ GetIcon WRITE SetIcon NOTIFY IconChanged)

public:
    explicit AudioDeviceDataObject(QObject* parent = nullptr) : QObject(parent) {}
    AudioDeviceDataObject(const QString& title, const QString& icon, QObject* parent = nullptr)
        : QObject(parent), mTitle(title), mIcon(icon) {}

    const QString& GetTitle() const { return mTitle; }
    const QString& GetIcon() const { return mIcon; }
    void SetTitle(const QString& title) {
        mTitle = title;
        emit TitleChanged();
    }
    void SetIcon(const QString& icon) {
        mIcon = icon;
        emit IconChanged();
    }

signals:
    void TitleChanged();
    void IconChanged();

private:
    QString mTitle;
    QString mIcon;
};

}  // namespace Corvane
