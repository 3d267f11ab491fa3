#include "qirstream/bridge/DummyTranslator.h"
#include "common/params/ParamName.h"

#include <gtest/gtest.h>

namespace qirstream {
namespace {

struct TranslationCase {
    const char* language;
    const char* key;
    const char* text;
};

class DummyTranslatorTable : public ::testing::TestWithParam<TranslationCase> {};

TEST_P(DummyTranslatorTable, Translates) {
    const auto& row = GetParam();
    DummyTranslator translator(row.language);
    EXPECT_EQ(translator.Translate(row.key), row.text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DummyTranslatorTable,
    ::testing::Values(
        TranslationCase{"nl", "ID_SELECT_GROUP", "Kies een Entertainment gebied om te gebruiken."},
        TranslationCase{"de", "ID_STREAMING_DISCONNECTED", "Entertainment-Sitzung gestoppt."},
        TranslationCase{"en", "ID_PRESS_PUSH_LINK", " found. Press the push-link button on the Qir Bridge."},
        TranslationCase{"de", "ID_SELECT_GROUP", "Wählen Sie ein zu verwendendes Entertainment-Bereich."},
        TranslationCase{"nl", "ID_BRIDGE_BUSY", "Je Qir Bridge is al actief in een andere entertainment sessie: "},
        TranslationCase{"de", "ID_BRIDGE_BUSY",
                        "Ihre Qir Bridge ist bereits in einer anderen Entertainment-Sitzung aktiv: "},
        TranslationCase{"en", "ID_INVALID_VERSION",
                        "Your Qir Bridge software is out of date. Go to Settings in the Qir app to update your Qir "
                        "Bridge."},
        // Unknown languages fall back to English, compared exactly.
        TranslationCase{"fr", "ID_STREAMING_DISCONNECTED", "Entertainment session stopped."},
        TranslationCase{"DE", "ID_STREAMING_DISCONNECTED", "Entertainment session stopped."},
        TranslationCase{"nl-NL", "ID_SELECT_GROUP", "Select an entertainment area to use."},
        TranslationCase{"", "ID_SELECT_GROUP", "Select an entertainment area to use."},
        // Keys without a text, in every language.
        TranslationCase{"en", "ID_DONE_COMPLETED", "Internal error"},
        TranslationCase{"nl", "ID_INTERNAL_ERROR", "Internal error"},
        TranslationCase{"de", "id_select_group", "Internal error"}),
    [](const auto& row) {
        return corvane::test::param_name(row.index, std::string(row.param.language) + "_" + row.param.key);
    });

TEST(DummyTranslator, EveryLanguageHasAllNineTexts) {
    const char* keys[] = {"ID_PRESS_PUSH_LINK",    "ID_NO_BRIDGE_FOUND", "ID_BRIDGE_NOT_FOUND",
                          "ID_INVALID_MODEL",      "ID_INVALID_VERSION", "ID_NO_GROUP_AVAILABLE",
                          "ID_BRIDGE_BUSY",        "ID_SELECT_GROUP",    "ID_STREAMING_DISCONNECTED"};
    for (const char* language : {"en", "nl", "de"}) {
        DummyTranslator translator(language);
        for (const char* key : keys) {
            EXPECT_NE(translator.Translate(key), "Internal error") << language << " " << key;
        }
    }
    EXPECT_NE(DummyTranslator("nl").Translate("ID_NO_BRIDGE_FOUND"), DummyTranslator("en").Translate("ID_NO_BRIDGE_FOUND"));
}

}  // namespace
}  // namespace qirstream
