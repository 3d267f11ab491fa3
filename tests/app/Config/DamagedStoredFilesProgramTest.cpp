// The real program against damaged stored files: config.json, save.dat, bridge.json and
// bridge.key that cannot be taken as they are. Each start must go on (no exception reaches main),
// keep the file byte for byte beside it under a ".bad" name before anything is written in its
// place, and say why. Files that the program cannot read are made with mode 000 and read by a
// program that runs without the capabilities that let root pass file permissions (see
// ProgramRig::WithoutFileOverride), as an ordinary user's program meets a file left by a root-owned run.

#include "Source/Config/SecureConfiguration.h"
#include "Source/Light/BridgeKeyCipher.h"
#include "Source/Light/BridgeKeyStore.h"
#include "common/files/ScratchFolder.h"
#include "common/program/ProgramRig.h"
#include "support/json/JSONNode.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using corvane::test::ProgramRig;
using corvane::test::ScratchFolder;

enum class Access { Readable, Unreadable, Huge };

// What shows that the program has gone past the damaged file.
enum class Settled {
    ConfigurationSaved,  // config.json was written anew (the program is up)
    PairingStored,       // bridge.json holds the application key of a new pairing
    Logged,              // the reason reached the log
};

struct DamagedFileCase {
    std::string name;
    std::string file;     // in the data folder
    std::string content;  // what the damaged file holds (ignored for Huge)
    Access access;
    std::string reason;   // what the program must say about the file
    Settled settled;
    // A file that depends on the damaged one (the bridges enciphered with a damaged key): present
    // before the start, it must be kept aside byte for byte as well.
    std::string dependent = {};
};

// Bridges stored under an earlier key: without that key their application keys cannot be read.
const std::string kBridgesUnderTheOldKey =
    R"({"Bridges": [{"type": "qirstream.Bridge", "Id": "A1B2C3FFFE123456", "IpAddress": "127.0.0.1"}]})";

void PrintTo(const DamagedFileCase& c, std::ostream* out) {
    *out << c.name;
}

std::string SaveDatOf(const std::string& text) {
    const auto cipher =
        Corvane::Config::SecureConfiguration::Encrypt(Corvane::Config::SecureFileKey::Default(), text.data(), text.size());
    return std::string(cipher.begin(), cipher.end());
}

std::string FileMode(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return "missing";
    }
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    return text;
}

// The application key of the first bridge in bridge.json, deciphered with the key in bridge.key.
std::string StoredApplicationKey(const ProgramRig& rig) {
    const std::string bridgeFile = rig.DataFile("bridge.json");
    if (!std::filesystem::exists(bridgeFile) || !std::filesystem::exists(rig.DataFile("bridge.key"))) {
        return {};
    }
    const support::JSONNode document = support::JSONNode::parse(ScratchFolder::read(bridgeFile));
    const support::JSONNode* bridges = document.find("Bridges");
    if (bridges == nullptr || !bridges->is_array() || bridges->size() == 0) {
        return {};
    }
    const support::JSONNode* user = (*bridges)[0].find("User");
    if (user == nullptr || user->as_string().empty()) {
        return {};
    }
    // Only now: before the pairing is stored the key file may still be the damaged one, which this
    // call would keep aside in the program's place.
    const auto words = Qir::BridgeKeyStore::LoadOrCreate(rig.DataFile("bridge.key"));
    return words ? Qir::BridgeKeyCipher(*words).DecipherText(user->as_string()) : std::string();
}

class DamagedStoredFilesProgramTest : public ::testing::TestWithParam<DamagedFileCase> {
protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "the whole program is not run under the thread sanitizer";
#endif
        ASSERT_TRUE(rig.Prepare()) << rig.Problem();
        std::filesystem::create_directories(rig.DataFolder());
        const std::string configuration = rig.Configuration(ProgramRig::DemoSettings);
        ASSERT_FALSE(configuration.empty());
        ScratchFolder::write(rig.DataFile("config.json"), configuration);
    }

    ProgramRig rig;
};

TEST_P(DamagedStoredFilesProgramTest, TheProgramStartsKeepsTheFileAsideAndSaysWhy) {
    const DamagedFileCase& c = GetParam();
    const std::string path = rig.DataFile(c.file);
    std::string original = c.content;
    if (c.access == Access::Huge) {
        // Sparse: one byte more than any stored file may have, without using the disk.
        ScratchFolder::write(path, "{");
        ASSERT_EQ(::truncate(path.c_str(), 64l * 1024 * 1024 + 1), 0);
        original = ScratchFolder::read(path);
    } else {
        ScratchFolder::write(path, original);
    }
    if (c.access == Access::Unreadable) {
        ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    }

    const std::string originalMode = FileMode(path);
    const std::string dependent = c.dependent.empty() ? std::string() : rig.DataFile(c.dependent);
    if (!dependent.empty()) {
        ScratchFolder::write(dependent, kBridgesUnderTheOldKey);
    }

    const auto launcher =
        c.access == Access::Unreadable ? ProgramRig::WithoutFileOverride() : std::vector<std::string>{};
    ASSERT_TRUE(rig.Start({launcher, {}, {}}));
    const std::string kept = path + ".bad";
    const auto settled = [&] {
        // The first save of config.json comes with the first update tick: the program is up.
        if (!std::filesystem::exists(kept) || !std::filesystem::is_regular_file(rig.DataFile(".cfg"))) {
            return false;
        }
        switch (c.settled) {
        case Settled::ConfigurationSaved:
            return true;
        case Settled::PairingStored:
            return !StoredApplicationKey(rig).empty();
        case Settled::Logged:
            return rig.ProgramLog().find(c.reason) != std::string::npos;
        }
        return false;
    };
    ASSERT_TRUE(rig.WaitUntil(settled)) << rig.ProgramOutput();
    EXPECT_TRUE(rig.program.Running()) << rig.ProgramOutput();
    EXPECT_EQ(rig.program.Stop(), 0) << rig.ProgramOutput();

    // Kept byte for byte, with its mode, and never written over.
    EXPECT_EQ(ScratchFolder::read(kept), original);
    EXPECT_EQ(FileMode(kept), originalMode);
    if (!dependent.empty()) {
        EXPECT_EQ(ScratchFolder::read(dependent + ".bad"), kBridgesUnderTheOldKey);
        EXPECT_NE(rig.ProgramLog().find(c.dependent + " was enciphered with that key; kept as " + dependent + ".bad"),
                  std::string::npos)
            << rig.ProgramOutput();
    }
    const std::string output = rig.ProgramOutput();
    EXPECT_NE(output.find(c.reason), std::string::npos) << output;
    if (c.file == "bridge.json") {
        // The user is told that the stored bridges were damaged.
        EXPECT_NE(rig.ProgramLog().find("ID_STORED_BRIDGES_DAMAGED"), std::string::npos) << output;
    }
}

const std::string kCutConfiguration = R"({
    "App": {
        "Agreement": true,
        "Language": )";

INSTANTIATE_TEST_SUITE_P(
    StoredFiles, DamagedStoredFilesProgramTest,
    ::testing::Values(
        DamagedFileCase{"ConfigUnreadable", "config.json", R"({"Core": {"LoggingEnabled": true}})", Access::Unreadable,
                        "config.json cannot be read; kept as", Settled::ConfigurationSaved},
        DamagedFileCase{"ConfigRootIsAnArray", "config.json", "[1, 2]", Access::Readable,
                        "config.json has a root that is not a JSON object", Settled::ConfigurationSaved},
        DamagedFileCase{"ConfigRootIsNull", "config.json", "null", Access::Readable,
                        "config.json has a root that is not a JSON object", Settled::ConfigurationSaved},
        DamagedFileCase{"ConfigCoreIsText", "config.json", R"({"Core": "text", "App": {"Agreement": true}})",
                        Access::Readable, "config.json has /Core that is not a JSON object", Settled::ConfigurationSaved},
        DamagedFileCase{"ConfigAppIsANumber", "config.json",
                        R"({"Core": {"LoggingEnabled": true, "UseSimulator": true}, "App": 5})", Access::Readable,
                        "config.json has /App that is not a JSON object", Settled::Logged},
        DamagedFileCase{"ConfigCut", "config.json", kCutConfiguration, Access::Readable,
                        "config.json is not one JSON document", Settled::ConfigurationSaved},
        DamagedFileCase{"ConfigHuge", "config.json", "", Access::Huge, "config.json is larger than 67108864 bytes",
                        Settled::ConfigurationSaved},
        DamagedFileCase{"SaveDatWithVersion", "save.dat",
                        SaveDatOf(R"({"AnalyticsId3": "kept-id", "Version": "1.0.0"})"), Access::Readable,
                        "save.dat holds a \"Version\"", Settled::Logged},
        DamagedFileCase{"SaveDatRootIsAnArray", "save.dat", SaveDatOf("[\"AnalyticsId3\"]"), Access::Readable,
                        "save.dat has a root that is not a JSON object", Settled::Logged},
        DamagedFileCase{"SaveDatUnreadable", "save.dat", SaveDatOf(R"({"AnalyticsId3": "kept-id"})"),
                        Access::Unreadable, "save.dat cannot be read; kept as", Settled::Logged},
        DamagedFileCase{"BridgesCut", "bridge.json", R"({"Bridges": [ {"type" : "qirstream.Bridge", "Id" : "A1B)",
                        Access::Readable, "bridge.json is not a list of bridges", Settled::PairingStored},
        DamagedFileCase{"BridgesMissing", "bridge.json", R"({"Version": 1})", Access::Readable,
                        "bridge.json is not a list of bridges", Settled::PairingStored},
        DamagedFileCase{"BridgesNotAnArray", "bridge.json", R"({"Bridges": {"Id": "A1B2C3FFFE123456"}})",
                        Access::Readable, "bridge.json is not a list of bridges", Settled::PairingStored},
        DamagedFileCase{"BridgesUnreadable", "bridge.json", R"({"Bridges": []})", Access::Unreadable,
                        "bridge.json cannot be read; kept as", Settled::PairingStored},
        DamagedFileCase{"BridgesHuge", "bridge.json", "", Access::Huge, "bridge.json is larger than 67108864 bytes",
                        Settled::PairingStored},
        DamagedFileCase{"KeyDamaged", "bridge.key", "not a key\n", Access::Readable, "bridge.key holds no key",
                        Settled::PairingStored, "bridge.json"},
        DamagedFileCase{"KeyUnreadable", "bridge.key", std::string(72, 'a') + "\n", Access::Unreadable,
                        "bridge.key cannot be read", Settled::PairingStored, "bridge.json"},
        DamagedFileCase{"KeyHuge", "bridge.key", "", Access::Huge, "bridge.key is far too large to hold a key",
                        Settled::PairingStored}),
    [](const ::testing::TestParamInfo<DamagedFileCase>& info) { return info.param.name; });

// An empty stored file holds nothing to keep: it counts as absent, and the program writes it anew
// without a ".bad" copy (bridge.key is not among them: without it bridge.json cannot be read).
TEST(EmptyStoredFilesProgramTest, AnEmptyFileCountsAsAbsentAndIsWrittenAnew) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the whole program is not run under the thread sanitizer";
#endif
    ProgramRig rig;
    ASSERT_TRUE(rig.Prepare()) << rig.Problem();
    std::filesystem::create_directories(rig.DataFolder());
    const auto written = [&](const char* name) {
        std::error_code error;
        return std::filesystem::file_size(rig.DataFile(name), error) > 0 && !error;
    };
    const auto noCopyAside = [&](const char* name) {
        for (const auto& entry : std::filesystem::directory_iterator(rig.DataFolder())) {
            EXPECT_EQ(entry.path().filename().string().rfind(std::string(name) + ".bad", 0), std::string::npos)
                << entry.path();
        }
    };

    ScratchFolder::write(rig.DataFile("config.json"), rig.Configuration(ProgramRig::DemoSettings));
    ScratchFolder::write(rig.DataFile("save.dat"), "");
    ScratchFolder::write(rig.DataFile("bridge.json"), "");
    ASSERT_TRUE(rig.Start());
    EXPECT_TRUE(rig.WaitUntil([&] { return !StoredApplicationKey(rig).empty() && written("save.dat"); }))
        << rig.ProgramOutput();
    EXPECT_TRUE(rig.program.Running()) << rig.ProgramOutput();
    EXPECT_EQ(rig.program.Stop(), 0) << rig.ProgramOutput();
    noCopyAside("save.dat");
    noCopyAside("bridge.json");

    ScratchFolder::write(rig.DataFile("config.json"), "");
    ASSERT_TRUE(rig.Start());
    EXPECT_TRUE(rig.WaitUntil([&] { return written("config.json") && written(".cfg"); })) << rig.ProgramOutput();
    EXPECT_TRUE(rig.program.Running()) << rig.ProgramOutput();
    EXPECT_EQ(rig.program.Stop(), 0) << rig.ProgramOutput();
    noCopyAside("config.json");
    EXPECT_NE(ScratchFolder::read(rig.DataFile("config.json")).find("\"Version\""), std::string::npos);
}

// The data folder and everything the program writes into it are the user's alone from the first
// start on, whatever the umask (config.json holds the screen-cast restore token).
TEST(DataFolderProgramTest, AFirstStartMakesAPrivateFolderAndEveryFileInItPrivate) {
    ProgramRig rig;
    ASSERT_TRUE(rig.Prepare()) << rig.Problem();
    const mode_t previousMask = ::umask(022);

    // First start: no folder yet; the defaults are saved.
    ASSERT_TRUE(rig.Start());
    EXPECT_TRUE(rig.WaitUntil([&] { return std::filesystem::is_regular_file(rig.DataFile(".cfg")); }))
        << rig.ProgramOutput();
    EXPECT_EQ(rig.program.Stop(), 0) << rig.ProgramOutput();
    EXPECT_EQ(FileMode(rig.DataFolder()), "0700");

    // A start with the log on that pairs with the bridge and quits writes every other file.
    ScratchFolder::write(rig.DataFile("config.json"), rig.Configuration(ProgramRig::DemoSettings));
    ASSERT_TRUE(rig.Start());
    EXPECT_TRUE(rig.WaitUntil([&] { return !StoredApplicationKey(rig).empty(); })) << rig.ProgramOutput();
    EXPECT_EQ(rig.program.Stop(), 0) << rig.ProgramOutput();
    ::umask(previousMask);

    EXPECT_EQ(FileMode(rig.DataFolder()), "0700");
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(rig.DataFolder())) {
        if (entry.is_regular_file()) {
            const std::string name = entry.path().filename().string();
            files.push_back(name);
            EXPECT_EQ(FileMode(entry.path().string()), "0600") << name;
        }
    }
    for (const char* name : {"config.json", ".cfg", "log.txt", "bridge.json", "bridge.key"}) {
        EXPECT_NE(std::find(files.begin(), files.end(), name), files.end()) << name;
    }
}

}  // namespace

namespace {

// Every number of a JSON text that has more than six decimals or an exponent.
std::vector<std::string> LongNumbers(const std::string& text) {
    std::vector<std::string> found;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9')) {
            continue;
        }
        const std::size_t end = text.find_first_of(",\n}] ", i);
        const std::string number = text.substr(i, end - i);
        const std::size_t point = number.find('.');
        if (number.find_first_of("eE") != std::string::npos ||
            (point != std::string::npos && number.size() - point - 1 > 6)) {
            found.push_back(number);
        }
        i = end == std::string::npos ? text.size() : end;
    }
    return found;
}

}  // namespace

// The bridge file that the program writes after pairing keeps the SDK's number form: at most six
// decimals, tiny values written as 0 (colours and positions read from the bridge have many more).
TEST(DataFolderProgramTest, TheBridgeFileWrittenAfterPairingHasAtMostSixDecimals) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the whole program is not run under the thread sanitizer";
#endif
    ProgramRig rig;
    ASSERT_TRUE(rig.Prepare()) << rig.Problem();
    std::filesystem::create_directories(rig.DataFolder());
    ScratchFolder::write(rig.DataFile("config.json"), rig.Configuration(ProgramRig::DemoSettings));
    ASSERT_TRUE(rig.Start());
    EXPECT_TRUE(rig.WaitUntil([&] { return !StoredApplicationKey(rig).empty(); })) << rig.ProgramOutput();
    EXPECT_EQ(rig.program.Stop(), 0) << rig.ProgramOutput();

    const std::string text = ScratchFolder::read(rig.DataFile("bridge.json"));
    ASSERT_NE(text.find("\"Groups\""), std::string::npos) << text;
    ASSERT_NE(text.find("\"R\" : "), std::string::npos) << "no colour in the bridge file";
    EXPECT_EQ(LongNumbers(text), std::vector<std::string>{}) << text;
}
