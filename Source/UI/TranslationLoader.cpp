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
    if (!LoadCatalogue(mEnglish, QLocale(QStringLiteral("en")))) {
        Util::Log("Unable to load en translation file.\n");
    }
    if (languageCode == "en") {
        return;
    }
    const QLocale locale = languageCode.empty() ? QLocale::system() : QLocale(QString::fromStdString(languageCode));
    if (!LoadCatalogue(mLanguage, locale)) {
        Util::Log("Unable to load %s translation file.\n", languageCode.c_str());
    }
}

bool TranslationLoader::Install() {
    if (QCoreApplication::instance() == nullptr) {
        return false;
    }
    QCoreApplication::installTranslator(&mEnglish);
    if (!mLanguage.isEmpty()) {
        QCoreApplication::installTranslator(&mLanguage);
    }
    return true;
}

}  // namespace Corvane
