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
        : QObject(parent), m_title(title), m_icon(icon) {}

    const QString& GetTitle() const { return m_title; }
    const QString& GetIcon() const { return m_icon; }
    void SetTitle(const QString& title) {
        m_title = title;
        emit TitleChanged();
    }
    void SetIcon(const QString& icon) {
        m_icon = icon;
        emit IconChanged();
    }

signals:
    void TitleChanged();
    void IconChanged();

private:
    QString m_title;
    QString m_icon;
};

}  // namespace Corvane
