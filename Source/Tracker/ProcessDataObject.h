#pragma once

#include <QObject>
#include <QString>

namespace Corvane {

// One running application offered when a game is added by hand. The values never change.
class ProcessDataObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ GetTitle NOTIFY TitleChanged)
    Q_PROPERTY(QString icon READ GetIcon NOTIFY IconChanged)
    Q_PROPERTY(QString path READ GetPath NOTIFY PathChanged)
    Q_PROPERTY(QString sandboxTarget READ GetSandboxTarget NOTIFY SandboxTargetChanged)
    Q_PROPERTY(QString sandboxName READ GetSandboxName NOTIFY SandboxNameChanged)

public:
    ProcessDataObject(QString title, QString icon, QString path, QString sandboxTarget, QString sandboxName,
                      int appType);

    QString GetTitle() const { return mTitle; }
    QString GetIcon() const { return mIcon; }
    QString GetPath() const { return mPath; }
    QString GetSandboxTarget() const { return mSandboxTarget; }
    QString GetSandboxName() const { return mSandboxName; }
    // The whitelist's application kind: game 1, music 2, video 3, music-video 4, else 0.
    int GetAppType() const { return mAppType; }

signals:
    void TitleChanged();
    void IconChanged();
    void PathChanged();
    void SandboxTargetChanged();
    void SandboxNameChanged();

private:
    QString mTitle;
    QString mIcon;
    QString mPath;
    QString mSandboxTarget;
    QString mSandboxName;
    int mAppType;
};

// The application kind of a whitelist type text.
int ParseAppType(const std::string& type);

}  // namespace Corvane
