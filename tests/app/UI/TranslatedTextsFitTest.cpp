// Every catalogue's texts against the room the screens give them: corvane-shot opens each screen
// of its list (offscreen, with the fake view models) in one language and names every shown text
// that its room cuts short (an ellipsis, or lines beyond its maximum). None may be: a longer
// translation wraps, or the room or the translation changes. The developer windows are left out:
// their texts are not translated.

#include "common/sim/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using corvane::test::ChildProcess;

// The catalogues' language codes (translations/Locales/tarvo_<code>.qm).
const char* const kLanguages[] = {"cs", "da", "de", "en", "es", "fi", "fr", "it", "ja", "ko",
                                  "nb", "nl", "pl", "pt", "ru", "sv", "tr", "zh_CN", "zh_TW"};

std::string ShotBinary() { return std::string(CORVANE_BINARY_DIR) + "/bin/corvane-shot"; }

std::vector<std::string> ShotScreens() {
    const auto listed = ChildProcess::run({ShotBinary(), "--list"}, "", 30s);
    std::vector<std::string> screens;
    std::istringstream lines(listed.output);
    std::string name;
    while (std::getline(lines, name)) {
        if (!name.empty() && name.rfind("debug-", 0) != 0) screens.push_back(name);
    }
    return screens;
}

// The lines a run printed about cut texts.
std::vector<std::string> CutTexts(const std::string& output) {
    std::vector<std::string> cut;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("text cut short: ", 0) == 0) cut.push_back(line.substr(16));
    }
    return cut;
}

class TranslatedTextsFit : public ::testing::TestWithParam<const char*> {};

TEST_P(TranslatedTextsFit, NoShownTextIsCutShort) {
    const std::string language = GetParam();
    const std::vector<std::string> screens = ShotScreens();
    ASSERT_GT(screens.size(), 10u) << "corvane-shot --list";
    const std::string folder = ::testing::TempDir();
    // A few screens at a time: each run mostly waits for its screen to settle.
    constexpr size_t kAtATime = 4;
    for (size_t first = 0; first < screens.size(); first += kAtATime) {
        std::vector<std::unique_ptr<ChildProcess>> runs;
        for (size_t index = first; index < std::min(first + kAtATime, screens.size()); ++index) {
            auto run = std::make_unique<ChildProcess>();
            ASSERT_TRUE(run->start({"env", "QT_QPA_PLATFORM=offscreen", ShotBinary(), "--lang", language, screens[index],
                                    folder + "/fit-" + language + "-" + screens[index] + ".png"}));
            runs.push_back(std::move(run));
        }
        for (size_t offset = 0; offset < runs.size(); ++offset) {
            const std::string& screen = screens[first + offset];
            EXPECT_EQ(runs[offset]->finish(60s), 0) << screen << ":\n" << runs[offset]->output();
            for (const std::string& text : CutTexts(runs[offset]->output())) {
                ADD_FAILURE() << language << ", " << screen << ": cut short: " << text;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCatalogue, TranslatedTextsFit, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
