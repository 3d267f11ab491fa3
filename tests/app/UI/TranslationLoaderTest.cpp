#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include "Source/UI/TranslationLoader.h"
#include "tests/common/qt/GuiApplication.h"

#include <set>
#include <string>
#include <vector>

using Corvane::TranslationLoader;

namespace {

const std::vector<std::string> kLanguages = {"cs", "da", "de", "en", "es", "fi", "fr", "it", "ja", "ko",
                                             "nb", "nl", "pl", "pt", "ru", "sv", "tr", "zh_CN", "zh_TW"};

struct Message {
    QString context;
    QString source;
    QString english;
};

// The message table the catalogues are written from.
std::vector<Message> ReadMessages() {
    QFile file(QString(CORVANE_SOURCE_DIR) + "/UI/translations/messages.tsv");
    std::vector<Message> messages;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return messages;
    }
    QTextStream stream(&file);
    while (!stream.atEnd()) {
        const QStringList cells = stream.readLine().split('\t');
        if (cells.size() == 3) {
            messages.push_back({cells[0], cells[1], cells[2]});
        }
    }
    return messages;
}

QString Tr(const QString& context, const QString& source) {
    return QCoreApplication::translate(context.toUtf8().constData(), source.toUtf8().constData());
}

std::multiset<QString> Placeholders(const QString& text) {
    std::multiset<QString> found;
    static const QRegularExpression placeholder("%(\\d|s|d)");
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        found.insert(it.next().captured());
    }
    return found;
}

class UiTranslations : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(TestQt::EnsureGuiApplication()); }
};

}  // namespace

TEST_F(UiTranslations, PolishWarningTitleFallsBackToEnglishWhileTheErrorTitleIsPolish) {
    TranslationLoader loader;
    loader.Load("pl");
    ASSERT_TRUE(loader.IsEnglishLoaded());
    ASSERT_TRUE(loader.IsLanguageLoaded());
    ASSERT_TRUE(loader.Install());

    EXPECT_EQ(Tr("Corvane::UserMessageManager", "L-Warning"), "Warning");
    const QString error = Tr("Corvane::UserMessageManager", "L-Error");
    EXPECT_NE(error, "Error");
    EXPECT_NE(error, "L-Error");
}

TEST_F(UiTranslations, TextsInNoCatalogueShowAsWritten) {
    for (const char* code : {"en", "fr", "ja", "zh_TW"}) {
        SCOPED_TRACE(code);
        TranslationLoader loader;
        loader.Load(code);
        ASSERT_TRUE(loader.Install());
        EXPECT_EQ(Tr("MENU_MainMenu", "L-A text no catalogue holds"), "L-A text no catalogue holds");
        EXPECT_EQ(Tr("No such context", "L-Settings"), "L-Settings");
        EXPECT_EQ(Tr("MENU_MainMenu", "Plain developer text"), "Plain developer text");
    }
    // Once the loader is gone its translators are gone from the application too.
    EXPECT_EQ(Tr("MENU_MainMenu", "L-Settings"), "L-Settings");
}

TEST_F(UiTranslations, EnglishOnlyLoadsNoSecondCatalogue) {
    TranslationLoader loader;
    loader.Load("en");
    EXPECT_TRUE(loader.IsEnglishLoaded());
    EXPECT_FALSE(loader.IsLanguageLoaded());
    ASSERT_TRUE(loader.Install());
    EXPECT_EQ(Tr("Corvane::Settings", "L-Auto detect best adapter"), "Auto-detect the best adapter");
}

TEST_F(UiTranslations, AnUnknownLanguageLeavesEnglish) {
    TranslationLoader loader;
    loader.Load("xx");
    EXPECT_TRUE(loader.IsEnglishLoaded());
    EXPECT_FALSE(loader.IsLanguageLoaded());
    ASSERT_TRUE(loader.Install());
    EXPECT_EQ(Tr("MENU_MainMenu", "L-Settings"), "Settings");
}

// Every catalogue loads and has its own wording of a sample text; the "Choose scenes" title is
// left to English on purpose everywhere but in the Nordic catalogues.
TEST_F(UiTranslations, EveryCatalogueTranslatesInItsOwnLanguage) {
    const std::set<std::string> chooseScenesTranslated = {"da", "fi", "nb", "sv"};
    for (const std::string& code : kLanguages) {
        SCOPED_TRACE(code);
        TranslationLoader loader;
        loader.Load(code);
        ASSERT_TRUE(loader.IsEnglishLoaded());
        ASSERT_EQ(loader.IsLanguageLoaded(), code != "en");
        ASSERT_TRUE(loader.Install());
        const QString settings = Tr("MENU_MainMenu", "L-Settings");
        const QString chooseScenes = Tr("ITEM_DefaultScenesPopup", "Choose scenes");
        if (code == "en") {
            EXPECT_EQ(settings, "Settings");
            EXPECT_EQ(chooseScenes, "Choose scenes");
            continue;
        }
        EXPECT_NE(settings, "Settings");
        EXPECT_FALSE(settings.startsWith("L-"));
        EXPECT_FALSE(settings.isEmpty());
        if (chooseScenesTranslated.count(code) != 0) {
            EXPECT_NE(chooseScenes, "Choose scenes");
        } else {
            EXPECT_EQ(chooseScenes, "Choose scenes");
        }
    }
}

// The About screen says in every language that the program runs on Linux, and names no other system.
TEST_F(UiTranslations, TheAboutTextNamesTheSystemTheProgramRunsOn) {
    const char* source =
        "L-Corvane is a desktop application for Mac and Windows that captures the content on your screen or audio "
        "playing through your computer and synchronises your Qir lights to this content.";
    for (const std::string& code : kLanguages) {
        SCOPED_TRACE(code);
        TranslationLoader loader;
        loader.Load(code);
        ASSERT_TRUE(loader.Install());
        const QString about = Tr("SCREEN_AboutThisApp", source);
        EXPECT_FALSE(about.startsWith("L-")) << about.toStdString();
        EXPECT_TRUE(about.contains("Linux")) << about.toStdString();
        for (const char* other : {"macOS", "Mac ", "Monterey", "Windows"}) {
            EXPECT_FALSE(about.contains(other)) << about.toStdString();
        }
    }
}

// Whatever the language, no message of the table shows its "L-" source text, and every shown
// text keeps the placeholders that the screens fill in.
TEST_F(UiTranslations, EveryMessageShowsATextWithItsPlaceholders) {
    const std::vector<Message> messages = ReadMessages();
    ASSERT_GT(messages.size(), 400u);
    for (const std::string& code : kLanguages) {
        TranslationLoader loader;
        loader.Load(code);
        ASSERT_TRUE(loader.Install());
        for (const Message& message : messages) {
            const QString shown = Tr(message.context, message.source);
            SCOPED_TRACE(code + " " + message.context.toStdString() + " " + message.source.toStdString());
            EXPECT_FALSE(shown.startsWith("L-"));
            EXPECT_FALSE(shown.isEmpty());
            const std::multiset<QString> wanted = Placeholders(message.source);
            const std::multiset<QString> found = Placeholders(shown);
            EXPECT_TRUE(std::includes(found.begin(), found.end(), wanted.begin(), wanted.end()))
                << shown.toStdString();
        }
    }
}

// Every "L-" text that a compiled-in screen passes to qsTr() has an English text under the
// screen's own context (its file's base name); otherwise the source text would show as written.
TEST_F(UiTranslations, EveryScreenTextHasAnEnglishText) {
    QTranslator english;
    ASSERT_TRUE(english.load(":/translations/Locales/tarvo_en.qm"));
    static const QRegularExpression literal(R"re(qsTr\(\s*"((?:[^"\\]|\\.)*)"\s*[,)])re");
    int screens = 0;
    for (QDirIterator it(":/UI", {"*.qml"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString content = QString::fromUtf8(file.readAll());
        const QByteArray context = QFileInfo(path).completeBaseName().toUtf8();
        ++screens;
        for (auto match = literal.globalMatch(content); match.hasNext();) {
            QString source = match.next().captured(1);
            source.replace(QRegularExpression(R"(\\(.))"), "\\1");
            if (!source.startsWith("L-")) {
                continue;
            }
            EXPECT_FALSE(english.translate(context.constData(), source.toUtf8().constData()).isEmpty())
                << path.toStdString() << ": " << source.toStdString();
        }
    }
    EXPECT_GT(screens, 0);
}
