#pragma once

#include <QTranslator>

#include <string>

namespace Corvane {

// The program's two translators: English, always, and the user's language over it. Qt asks the
// translator installed last first, so a message that the chosen catalogue leaves empty shows in
// English, and a source text that no catalogue holds shows as written.
//
// Both may be loaded before the application object exists; they are installed once it does. A
// translator removes itself from the application when it is destroyed.
class TranslationLoader {
public:
    // Catalogues are ":/translations/Locales/tarvo_<code>.qm".
    static constexpr const char* kDirectory = ":/translations/Locales";
    static constexpr const char* kPrefix = "tarvo";
    static constexpr const char* kSeparator = "_";

    // Loads the English catalogue and, unless the code is "en", the catalogue of the language code,
    // or of the system locale when the code is empty. A catalogue that cannot be loaded is logged
    // ("Unable to load en translation file." and "Unable to load <code> translation file.").
    void Load(const std::string& languageCode);

    // Installs English, then the chosen language. False when there is no application object yet.
    bool Install();

    bool IsEnglishLoaded() const { return !mEnglish.isEmpty(); }
    bool IsLanguageLoaded() const { return !mLanguage.isEmpty(); }

private:
    QTranslator mEnglish;
    QTranslator mLanguage;
};

}  // namespace Corvane
