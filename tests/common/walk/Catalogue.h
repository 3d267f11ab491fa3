#pragma once

#include <QString>

#include <string>

namespace corvane::test::walk {

// The catalogue's text of a message in a language ("en": the English), from UI/translations;
// empty when the catalogue lacks it.
QString CatalogueText(const QString& context, const QString& source, const std::string& language);
// The text the program shows for a message in a language: a message the language's catalogue lacks
// shows in English.
QString ShownText(const QString& context, const QString& source, const std::string& language);

}  // namespace corvane::test::walk
