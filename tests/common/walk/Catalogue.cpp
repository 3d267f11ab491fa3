#include "common/walk/Catalogue.h"

#include <QFile>
#include <QStringList>

#include <vector>

namespace corvane::test::walk {

QString CatalogueText(const QString& context, const QString& source, const std::string& language) {
    const auto table = [](const std::string& name) {
        std::vector<QStringList> rows;
        QFile file(QString(CORVANE_SOURCE_DIR) + "/UI/translations/" + QString::fromStdString(name) + ".tsv");
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n'))
                rows.push_back(QString::fromUtf8(line).split('\t'));
        }
        return rows;
    };
    QString english;
    for (const QStringList& row : table("messages")) {
        if (row.size() == 3 && row[0] == context && row[1] == source)
            english = row[2];
    }
    if (language == "en")
        return english;
    for (const QStringList& row : table(language)) {
        if (row.size() == 2 && row[0] == english)
            return row[1];
    }
    return {};
}

QString ShownText(const QString& context, const QString& source, const std::string& language) {
    const QString text = CatalogueText(context, source, language);
    return text.isEmpty() ? CatalogueText(context, source, "en") : text;
}

}  // namespace corvane::test::walk
