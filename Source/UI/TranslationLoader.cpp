#include "Source/UI/TranslationLoader.h"

#include "Source/Platform/Log.h"

#include <QCoreApplication>
#include <QLocale>

namespace Corvane {

namespace {

bool LoadCatalogue(QTranslator& translator, const QLocale& locale) {
    return translator.load(locale, TranslationLoader::kPrefix, TranslationLoader::kSeparator,
                           TranslationLoader::kDirectory);
}

}  // namespace

void TranslationLoader::Load(const std::string& languageCode) {
    if (!LoadCatalogue(m_english, QLocale(QStringLiteral("en")))) {
        Util::Log("Unable to load en translation file.\n");
    }
    if (languageCode == "en") {
        return;
    }
    const QLocale locale = languageCode.empty() ? QLocale::system() : QLocale(QString::fromStdString(languageCode));
    if (!LoadCatalogue(m_language, locale)) {
        Util::Log("Unable to load %s translation file.\n", languageCode.c_str());
    }
}

bool TranslationLoader::Install() {
    if (QCoreApplication::instance() == nullptr) {
        return false;
    }
    QCoreApplication::installTranslator(&m_english);
    if (!m_language.isEmpty()) {
        QCoreApplication::installTranslator(&m_language);
    }
    return true;
}

}  // namespace Corvane
