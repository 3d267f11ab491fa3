#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "Source/Config/ConfigHash.h"
#include "Source/Config/DefaultConfiguration.h"

namespace {

using namespace Core::Config;
using namespace Corvane::Config;
using corvane::test::ConfigLogLines;
using corvane::test::ScratchFolder;

class ConfigurationFile : public corvane::test::ConfigTest {
protected:
    std::shared_ptr<Configuration> Fresh() { return CreateDefaultConfiguration(folder.path()); }

    // What a normal run leaves behind: config.json and .cfg written by Save.
    std::string SaveDefaults() {
        auto configuration = Fresh();
        configuration->Load();
        configuration->Save(false);
        return ScratchFolder::read(ConfigPath());
    }

    std::shared_ptr<Configuration> LoadText(const std::string& text) {
        ScratchFolder::write(ConfigPath(), text);
        auto configuration = Fresh();
        configuration->Load();
        return configuration;
    }

    std::string ConfigPath() const { return (folder / "config.json"); }
    std::string HashPath() const { return (folder / ".cfg"); }

    static std::string Replace(std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    }

    ScratchFolder folder;
};

TEST_F(ConfigurationFile, FirstStartUsesTheDefaultsAndTheFirstSaveWritesBothFiles) {
    ConfigLogLines log;
    auto configuration = Fresh();
    configuration->Load();
    EXPECT_EQ(log.CountStartingWith("Unable to read config file " + ConfigPath()), 1u);
    EXPECT_EQ(log.CountStartingWith("Error parsing json file: " + ConfigPath() + " 0 0"), 1u);
    EXPECT_FALSE(configuration->IsEdited());
    EXPECT_EQ(configuration->GetCoreConfig().GetAppMode().GetDefault(), "Video");

    configuration->Save(false);
    const std::string text = ScratchFolder::read(ConfigPath());
    EXPECT_EQ(text, configuration->ToText());
    EXPECT_EQ(text.rfind("\n}"), text.size() - 2);  // no line break after the closing brace
    EXPECT_EQ(ScratchFolder::read(HashPath()), std::to_string(ConfigHash(text)));
    const JsonDocument document = corvane::test::Json(text);
    std::vector<std::string> names;
    for (const auto& member : document.GetObject()) {
        names.emplace_back(member.name.GetString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"App", "Core", "Version"}));
    EXPECT_FALSE(ConfigurationChanged);
}

TEST_F(ConfigurationFile, HandEditsAreNoticedThroughTheHashFile) {
    const std::string saved = SaveDefaults();
    struct Case {
        const char* name;
        std::string text;
        bool edited;
    };
    const std::vector<Case> cases = {
        {"unchanged", saved, false},
        {"re-indented", Replace(Replace(saved, "    \"Core\": {", "  \"Core\":{"), "\n}", "}\n\n"), false},
        {"a value changed", Replace(saved, "\"SyncDelay\": 0", "\"SyncDelay\": 5"), true},
        {"clamped to another value", Replace(saved, "\"BlackThreshold\": 1", "\"BlackThreshold\": 300"), true},
        {"of the wrong kind, default equal to the saved value",
         Replace(saved, "\"BlackThreshold\": 1", "\"BlackThreshold\": 1.0"), false},
        {"float written as an integer, default kept",
         Replace(saved, "\"InterpolationFPS\": 60.0", "\"InterpolationFPS\": 60"), false},
        {"float written as an integer, other value", Replace(saved, "\"InterpolationFPS\": 60.0", "\"InterpolationFPS\": 30"),
         false},
        {"a clamped value equal to the saved one", Replace(saved, "\"Language\": -1", "\"Language\": -9"), false},
    };
    for (const Case& c : cases) {
        auto configuration = LoadText(c.text);
        EXPECT_EQ(configuration->IsEdited(), c.edited) << c.name;
    }
}

TEST_F(ConfigurationFile, StoredHashIsReadAfterLeadingWhiteSpaceAndUpToTheFirstNonDigit) {
    const std::string saved = SaveDefaults();
    const std::string hash = ScratchFolder::read(HashPath());
    for (const auto& [stored, edited] : std::vector<std::pair<std::string, bool>>{
             {" \n\t" + hash + "abc", false}, {hash + "\n", false}, {"none", true}, {"", true}}) {
        ScratchFolder::write(HashPath(), stored);
        EXPECT_EQ(LoadText(saved)->IsEdited(), edited) << stored;
    }
    std::filesystem::remove(HashPath());
    EXPECT_FALSE(LoadText(Replace(saved, "\"SyncDelay\": 0", "\"SyncDelay\": 5"))->IsEdited());
}

TEST_F(ConfigurationFile, EveryLoadMarksTheConfigurationChangedSoTheFirstSaveRewritesIt) {
    const std::string saved = SaveDefaults();
    ScratchFolder::write(ConfigPath(), Replace(saved, "\n}", "}"));
    auto configuration = Fresh();
    configuration->Load();
    EXPECT_TRUE(ConfigurationChanged);
    configuration->Save(false);
    EXPECT_EQ(ScratchFolder::read(ConfigPath()), saved);
}

TEST_F(ConfigurationFile, SavesOnlyWhenSomethingChangedOrWhenForced) {
    SaveDefaults();
    std::filesystem::remove(ConfigPath());
    auto configuration = Fresh();
    ConfigurationChanged = false;
    configuration->Save(false);
    EXPECT_FALSE(std::filesystem::exists(ConfigPath()));
    configuration->Save(true);
    EXPECT_TRUE(std::filesystem::exists(ConfigPath()));
    configuration->SetVersion("9.9");
    EXPECT_EQ(configuration->GetVersion(), Platform::ProgramVersion());
}

// Counts the writes of config.json as the program's 33 ms tick calls Save.
class CountingConfiguration : public Configuration {
public:
    using Configuration::Configuration;
    bool WriteFile(const char* text, size_t length, const std::string& path) override {
        ++writes;
        return Configuration::WriteFile(text, length, path);
    }
    int writes = 0;
};

TEST_F(ConfigurationFile, AnIdleProgramWritesNothing) {
    CountingConfiguration configuration(CreateDefaultCoreConfig(), CreateDefaultAppConfig(), "config.json", ".cfg",
                                        true, folder.path());
    configuration.Load();
    configuration.Save(false);
    EXPECT_EQ(configuration.writes, 1);
    for (int tick = 0; tick < 300; ++tick) {
        // What the program reads on every tick must not count as a change.
        (void)configuration.GetCoreConfig().GetAppMode().GetVideo().GetPresets()[1].GetAlpha_L();
        (void)configuration.GetAppConfig().GetAI().GetCurrentExplosion();
        configuration.Save(false);
    }
    EXPECT_EQ(configuration.writes, 1);
    configuration.GetCoreConfig().SetSyncDelay(3u);
    configuration.Save(false);
    configuration.Save(false);
    EXPECT_EQ(configuration.writes, 2);
}

TEST_F(ConfigurationFile, AFailedWriteKeepsTheChangePendingAndTheOldFile) {
    const std::string saved = SaveDefaults();
    const std::string savedHash = ScratchFolder::read(HashPath());
    auto configuration = Fresh();
    configuration->Load();
    configuration->GetCoreConfig().SetSyncDelay(42u);

    std::filesystem::create_directory(ConfigPath() + ".tmp");  // the temporary file cannot be made
    ConfigLogLines log;
    for (int tick = 0; tick < 5; ++tick) {
        configuration->Save(false);
    }
    EXPECT_TRUE(ConfigurationChanged);
    EXPECT_EQ(ScratchFolder::read(ConfigPath()), saved);
    EXPECT_EQ(ScratchFolder::read(HashPath()), savedHash);
    EXPECT_EQ(log.CountStartingWith("Unable to write config file " + ConfigPath()), 1u);

    std::filesystem::remove(ConfigPath() + ".tmp");
    configuration->Save(false);
    EXPECT_FALSE(ConfigurationChanged);
    EXPECT_NE(ScratchFolder::read(ConfigPath()).find("\"SyncDelay\": 42"), std::string::npos);
    EXPECT_EQ(ScratchFolder::read(HashPath()), std::to_string(ConfigHash(ScratchFolder::read(ConfigPath()))));
}

TEST_F(ConfigurationFile, AFileThatDoesNotParseIsKeptBeforeDefaultsAreSavedOverIt) {
    const std::string saved = SaveDefaults();
    const std::string broken = saved.substr(0, saved.size() / 2);
    ConfigLogLines log;
    auto configuration = LoadText(broken);
    EXPECT_EQ(log.CountStartingWith("Error parsing json file: " + ConfigPath()), 1u);
    configuration->Save(false);
    EXPECT_EQ(ScratchFolder::read(ConfigPath() + ".bad"), broken);
    EXPECT_EQ(ScratchFolder::read(ConfigPath()), saved);
}

// Whatever cannot be taken as it is, is moved aside byte for byte before the first save, with one
// line that says why; what could be read of it stays in use.
TEST_F(ConfigurationFile, FilesThatCannotBeTakenAsTheyAreAreKeptAsideWithTheReason) {
    const std::string saved = SaveDefaults();
    const std::string agreed = Replace(saved, "\"Agreement\": false", "\"Agreement\": true");
    struct Case {
        std::string name;
        std::string text;
        std::string reason;
        bool agreementRead;
    };
    const std::vector<Case> cases = {
        {"cut", agreed.substr(0, agreed.size() / 2), "is not one JSON document", false},
        {"array root", "[1, 2]", "has a root that is not a JSON object, defaults used", false},
        {"null root", "null", "has a root that is not a JSON object, defaults used", false},
        {"core of the wrong type", Replace(agreed, "\"Core\": {", "\"Core\": \"text\", \"Other\": {"),
         "has /Core that is not a JSON object, its defaults used", true},
        {"nested section of the wrong type", Replace(agreed, "\"AppMode\": {", "\"AppMode\": 5, \"Other\": {"),
         "has /Core/AppMode that is not a JSON object, its defaults used", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(ConfigPath() + ".bad");
        ConfigLogLines log;
        auto configuration = LoadText(c.text);
        EXPECT_EQ(configuration->GetAppConfig().GetAgreement(), c.agreementRead);
        EXPECT_EQ(log.CountContaining(ConfigPath() + " " + c.reason + "; kept as " + ConfigPath() + ".bad"), 1u);
        configuration->Save(false);
        EXPECT_EQ(ScratchFolder::read(ConfigPath() + ".bad"), c.text);
        EXPECT_EQ(configuration->ToText(), ScratchFolder::read(ConfigPath()));
    }

    // A file that cannot be opened (a folder in its place) or is far too large is moved, not read.
    const std::vector<std::pair<std::function<void()>, std::string>> unreadable = {
        {[&] { std::filesystem::create_directory(ConfigPath()); }, "is not a file"},
        {[&] {
             ScratchFolder::write(ConfigPath(), "{}");
             ASSERT_EQ(::truncate(ConfigPath().c_str(), static_cast<off_t>(Configuration::kMaximumFileLength + 1)), 0);
         },
         "is larger than " + std::to_string(Configuration::kMaximumFileLength) + " bytes"},
    };
    for (const auto& [arrange, reason] : unreadable) {
        SCOPED_TRACE(reason);
        std::filesystem::remove_all(ConfigPath() + ".bad");
        std::filesystem::remove_all(ConfigPath());
        arrange();
        ConfigLogLines log;
        auto configuration = Fresh();
        configuration->Load();
        EXPECT_EQ(log.CountContaining(ConfigPath() + " " + reason + "; kept as " + ConfigPath() + ".bad"), 1u);
        EXPECT_TRUE(std::filesystem::exists(ConfigPath() + ".bad"));
        configuration->Save(false);
        EXPECT_TRUE(std::filesystem::is_regular_file(ConfigPath()));
    }

    // A name already taken by an earlier damaged file gets a number: nothing kept is lost.
    ScratchFolder::write(ConfigPath() + ".bad", "older");
    LoadText("[3]");
    EXPECT_EQ(ScratchFolder::read(ConfigPath() + ".bad"), "older");
    EXPECT_EQ(ScratchFolder::read(ConfigPath() + ".bad.1"), "[3]");
}

// A file read without problems, a missing one and an empty one are left where they are.
TEST_F(ConfigurationFile, UsableMissingOrEmptyFilesAreNotKeptAside) {
    const std::string saved = SaveDefaults();
    ConfigLogLines log;
    LoadText(Replace(saved, "\"SyncDelay\": 0", "\"SyncDelay\": \"text\""));
    LoadText("");
    std::filesystem::remove(ConfigPath());
    Fresh()->Load();
    EXPECT_EQ(log.CountContaining("kept as"), 0u);
    EXPECT_FALSE(std::filesystem::exists(ConfigPath() + ".bad"));
}

TEST_F(ConfigurationFile, FileVersionsDecideTheLayoutAndTheComparison) {
    const std::string program = Platform::ProgramVersion();
    struct Case {
        std::string text;
        unsigned int syncDelay;
        int comparison;
    };
    const std::vector<Case> cases = {
        {R"({"Version": "1.1.0", "SyncDelay": 12, "Language": 3})", 12u, Platform::CompareVersions(program, "1.1.0")},
        {R"({"Version": "1.2.0", "SyncDelay": 12})", 0u, Platform::CompareVersions(program, "1.2.0")},
        {R"({"Version": "9.0", "Core": {"SyncDelay": 12}})", 12u, -1},
        {R"({"Core": {"SyncDelay": 12}})", 12u, 0},
        {R"({"Version": 5, "Core": {"SyncDelay": 12}})", 12u, 0},
    };
    for (const Case& c : cases) {
        auto configuration = LoadText(c.text);
        EXPECT_EQ(configuration->GetCoreConfig().GetSyncDelay(), c.syncDelay) << c.text;
        EXPECT_EQ(configuration->GetVersionComparison(), c.comparison) << c.text;
        EXPECT_EQ(configuration->GetVersion(), program);
    }
    EXPECT_EQ(LoadText(cases[0].text)->GetAppConfig().GetLanguage(), 3);
}

TEST_F(ConfigurationFile, AFileOfAnotherVersionBringsBackTheVersionBoundDefaults) {
    std::string saved = SaveDefaults();
    saved = Replace(saved, "\"FeedbackSyncSession\": [\n                0", "\"FeedbackSyncSession\": [\n                5");
    saved = Replace(saved, "\"DontAskAgain\": false", "\"DontAskAgain\": true");
    saved = Replace(saved, "\"ColorsCompareTreshold\": 5", "\"ColorsCompareTreshold\": 9");
    saved = Replace(saved, "\"SyncDelay\": 0", "\"SyncDelay\": 7");

    auto sameVersion = LoadText(saved);
    EXPECT_EQ(sameVersion->GetAppConfig().GetFeedback().GetFeedbackSyncSession()[0].Get(), 5u);
    EXPECT_EQ(sameVersion->GetCoreConfig().GetAppMode().GetVideo().GetPresets()[0].GetColorsCompareTreshold(), 9u);

    auto otherVersion = LoadText(Replace(saved, "\"Version\": \"" + Platform::ProgramVersion() + "\"", "\"Version\": \"0.0.9\""));
    EXPECT_EQ(otherVersion->GetAppConfig().GetFeedback().GetFeedbackSyncSession()[0].Get(), 0u);
    EXPECT_TRUE(otherVersion->GetAppConfig().GetFeedback().GetDontAskAgain());
    EXPECT_EQ(otherVersion->GetCoreConfig().GetAppMode().GetVideo().GetPresets()[0].GetColorsCompareTreshold(), 5u);
    EXPECT_EQ(otherVersion->GetCoreConfig().GetSyncDelay(), 7u);
}

TEST_F(ConfigurationFile, ValuesThatFailValidationFallBackWithOneLogLineEachAndTheRestSurvives) {
    std::string saved = SaveDefaults();
    saved = Replace(saved, "\"SyncDelay\": 0", "\"SyncDelay\": 99999");
    saved = Replace(saved, "\"Language\": -1", "\"Language\": \"de\"");
    saved = Replace(saved, "\"AppScale\": 1.0", "\"AppScale\": 2");
    saved = Replace(saved, "\"BlackThreshold\": 1", "\"BlackThreshold\": 7");
    saved = Replace(saved, "\"Agreement\": false", "\"Agreement\": true");
    ConfigLogLines log;
    auto configuration = LoadText(saved);
    EXPECT_EQ(configuration->GetCoreConfig().GetSyncDelay(), 9000u);
    EXPECT_EQ(configuration->GetAppConfig().GetLanguage(), -1);
    EXPECT_EQ(configuration->GetAppConfig().GetAppScale(), 1.0f);
    EXPECT_EQ(configuration->GetCoreConfig().GetBlackThreshold(), 7u);
    EXPECT_TRUE(configuration->GetAppConfig().GetAgreement());

    const auto& report = configuration->GetLoadReport();
    ASSERT_EQ(report.size(), 3u);
    EXPECT_EQ(report[0].path, "/App/AppScale");
    EXPECT_EQ(report[1].path, "/App/Language");
    EXPECT_EQ(report[2].path, "/Core/SyncDelay");
    EXPECT_EQ(log.CountStartingWith("[Configuration::Load] "), 3u);
    EXPECT_EQ(log.CountContaining("/Core/SyncDelay: value 99999 not accepted, holds 9000"), 1u);
}

TEST_F(ConfigurationFile, RootsThatAreNotObjectsGiveTheDefaults) {
    for (const char* text : {"5", "[1, 2]", "\"text\"", "null"}) {
        auto configuration = LoadText(text);
        EXPECT_EQ(configuration->GetCoreConfig().GetSyncDelay(), 0u) << text;
        EXPECT_EQ(configuration->GetAppConfig().GetShortcuts().Size(), 9u) << text;
    }
}

// Truncated, binary, deeply nested or oversized files never crash the program: defaults are used.
TEST_F(ConfigurationFile, BadInputNeverCrashes) {
    const std::string saved = SaveDefaults();
    std::vector<std::string> inputs;
    for (size_t length : {size_t{1}, size_t{2}, size_t{3}, size_t{17}}) {
        inputs.push_back(saved.substr(0, length));
    }
    for (size_t length = 0; length < saved.size(); length += saved.size() / 40 + 1) {
        inputs.push_back(saved.substr(0, length));
    }
    std::mt19937 random(7);
    for (int i = 0; i < 20; ++i) {
        std::string bytes(static_cast<size_t>(random() % 4096), '\0');
        for (char& byte : bytes) {
            byte = static_cast<char>(random());
        }
        inputs.push_back(bytes);
    }
    std::string corrupted = saved;
    for (int i = 0; i < 50; ++i) {
        corrupted[random() % corrupted.size()] = static_cast<char>(random());
    }
    inputs.push_back(corrupted);
    inputs.push_back(std::string(200000, '[') + std::string(200000, ']'));
    inputs.push_back("{\"Core\": " + std::string(100000, '[') + std::string(100000, ']') + "}");
    inputs.push_back("{\"App\": {\"Shortcuts\": {\"Keys\": {\"Keys\": [[[1]]]}}, \"TrackingGames\": 7}}");
    inputs.push_back(std::string("{\"Core\": {}}\0garbage", 21));

    for (const std::string& input : inputs) {
        auto configuration = LoadText(input);
        EXPECT_EQ(configuration->GetCoreConfig().GetCaptureOptions().Size(), 8u);
        EXPECT_EQ(configuration->GetAppConfig().GetShortcuts().Size(), 9u);
        configuration->Save(true);
        // Whatever was read, what is written parses again.
        const std::string text = configuration->ToText();
        JsonDocument document;
        EXPECT_TRUE(ParseConfigurationText(std::vector<char>(text.begin(), text.end()), document));
    }

    // A file far larger than any configuration is not read (and is kept aside).
    ScratchFolder::write(ConfigPath(), "{}");
    ASSERT_EQ(::truncate(ConfigPath().c_str(), static_cast<off_t>(Configuration::kMaximumFileLength + 1)), 0);
    auto configuration = Fresh();
    configuration->Load();
    EXPECT_EQ(configuration->GetCoreConfig().GetSyncDelay(), 0u);
    EXPECT_TRUE(std::filesystem::exists(ConfigPath() + ".bad"));

    // A folder in place of the file.
    std::filesystem::remove(ConfigPath());
    std::filesystem::create_directory(ConfigPath());
    Fresh()->Load();
}

}  // namespace
