#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "Source/Backend/IUserMessage.h"

namespace Corvane {

// One row of "modelWeekMessage" or "modelMonthMessage", read from its record on every read.
class MessageDataObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString msgId READ GetMsgId NOTIFY IdChanged)
    Q_PROPERTY(QString title READ GetTitle NOTIFY TitleChanged)
    Q_PROPERTY(QString description READ GetDescription NOTIFY DescriptionChanged)
    Q_PROPERTY(QString date READ GetDate NOTIFY DateChanged)

public:
    explicit MessageDataObject(std::shared_ptr<Backend::IUserMessage> record) : mRecord(std::move(record)) {}

    QString GetMsgId() const { return QString::fromStdString(mRecord->GetId()); }
    QString GetTitle() const { return QString::fromStdWString(mRecord->GetTitle()); }
    QString GetDescription() const { return QString::fromStdWString(mRecord->GetMessage()); }
    QString GetDate() const { return QString::fromStdString(mRecord->GetDate()); }
    const std::shared_ptr<Backend::IUserMessage>& GetRecord() const { return mRecord; }

signals:
    void IdChanged();
    void TitleChanged();
    void DescriptionChanged();
    void DateChanged();

private:
    std::shared_ptr<Backend::IUserMessage> mRecord;
};

}  // namespace Corvane
