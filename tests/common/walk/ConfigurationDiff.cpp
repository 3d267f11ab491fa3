#include "common/walk/ConfigurationDiff.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace corvane::test::walk {

bool SameOutside(const std::string& before, const std::string& after, const std::vector<std::string>& settings,
                 const std::vector<std::string>& touched, std::string& changed) {
    QJsonObject a = QJsonDocument::fromJson(QByteArray::fromStdString(before)).object();
    QJsonObject b = QJsonDocument::fromJson(QByteArray::fromStdString(after)).object();
    for (const std::string& setting : settings) {
        const auto slash = setting.find('/');
        const QString section = QString::fromStdString(setting.substr(0, slash));
        const QString key = QString::fromStdString(setting.substr(slash + 1));
        QJsonObject sa = a.value(section).toObject();
        QJsonObject sb = b.value(section).toObject();
        if (sa.value(key) == sb.value(key)) {
            changed = setting + " did not change";
            return false;
        }
        sa.remove(key);
        sb.remove(key);
        a.insert(section, sa);
        b.insert(section, sb);
    }
    for (const std::string& setting : touched) {
        const auto slash = setting.find('/');
        const QString section = QString::fromStdString(setting.substr(0, slash));
        QJsonObject sa = a.value(section).toObject();
        QJsonObject sb = b.value(section).toObject();
        sa.remove(QString::fromStdString(setting.substr(slash + 1)));
        sb.remove(QString::fromStdString(setting.substr(slash + 1)));
        a.insert(section, sa);
        b.insert(section, sb);
    }
    for (const QString& section : a.keys()) {
        if (a.value(section) != b.value(section)) {
            const QJsonObject sa = a.value(section).toObject();
            const QJsonObject sb = b.value(section).toObject();
            for (const QString& key : sa.keys()) {
                if (sa.value(key) != sb.value(key))
                    changed += (section + "/" + key + " ").toStdString();
            }
            if (changed.empty())
                changed = section.toStdString();
            return false;
        }
    }
    return true;
}

}  // namespace corvane::test::walk
