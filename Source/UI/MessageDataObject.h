#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "Source/UI/UserMessageRecord.h"

namespace Corvane {

// One row of "modelWeekMessage" or "modelMonthMessage", read from its record on every read.
class MessageDataObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString msgId READ GetMsgId NOTIFY IdChanged)
    Q_PROPERTY(QString title READ GetTitle NOTIFY TitleChanged)
    Q_PROPERTY(QString description READ GetDescription NOTIFY DescriptionChanged)
    Q_PROPERTY(QString date READ GetDate NOTIFY DateChanged)

public:
    explicit MessageDataObject(std::shared_ptr<UserMessageRecord> record) : m_record(std::move(record)) {}

    QString GetMsgId() const { return QString::fromStdString(m_record->GetId()); }
    QString GetTitle() const { return m_record->GetTitle(); }
    QString GetDescription() const { return m_record->GetDescription(); }
    QString GetDate() const { return QString::fromStdString(m_record->GetDateText()); }
    const std::shared_ptr<UserMessageRecord>& GetRecord() const { return m_record; }

signals:
    void IdChanged();
    void TitleChanged();
    void DescriptionChanged();
    void DateChanged();

private:
    std::shared_ptr<UserMessageRecord> m_record;
};

}  // namespace Corvane
