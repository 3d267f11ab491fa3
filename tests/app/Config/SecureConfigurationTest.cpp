#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "Source/Config/DefaultConfiguration.h"
#include "Source/Config/SecureConfiguration.h"

namespace {

using namespace Core::Config;
using namespace Corvane::Config;
using corvane::test::ConfigLogLines;
using corvane::test::ScratchFolder;

class SecureFile : public corvane::test::ConfigTest {
protected:
    std::shared_ptr<SecureConfiguration> Open(const SecureFileKey& key = SecureFileKey::Default()) {
        auto secure = std::make_shared<SecureConfiguration>("save.dat", key, folder.path());
        secure->Load();
        return secure;
    }
    std::string SavePath() const { return (folder / "save.dat"); }

    ScratchFolder folder;
};

TEST_F(SecureFile, FirstStartHasAnEmptyIdAndNoFileUntilAForcedSave) {
    auto secure = Open();
    EXPECT_EQ(secure->GetAnalyticsId3(), "");
    EXPECT_FALSE(std::filesystem::exists(SavePath()));
    secure->SetAnalyticsId3("device-1234");
    secure->Save(true);
    EXPECT_TRUE(std::filesystem::exists(SavePath()));
    EXPECT_FALSE(std::filesystem::exists(folder / ".cfg"));
    EXPECT_EQ(std::filesystem::status(SavePath()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(Open()->GetAnalyticsId3(), "device-1234");
}

TEST_F(SecureFile, FileIsTheZeroPaddedTextEncipheredWithoutHeader) {
    auto secure = Open();
    secure->SetAnalyticsId3("x");
    const std::string text = secure->ToText();
    secure->Save(true);
    const std::string file = ScratchFolder::read(SavePath());
    EXPECT_EQ(file.size(), (text.size() + 15) / 16 * 16);
    const std::vector<char> plain = SecureConfiguration::Decrypt(SecureFileKey::Default(), {file.begin(), file.end()});
    EXPECT_EQ(std::string(plain.data(), text.size()), text);
    for (size_t i = text.size(); i < plain.size(); ++i) {
        EXPECT_EQ(plain[i], '\0');
    }
    EXPECT_EQ(SecureConfiguration::Encrypt(SecureFileKey::Default(), std::string(32, 'a').data(), 32).size(), 32u);
    EXPECT_EQ(SecureConfiguration::Encrypt(SecureFileKey::Default(), std::string(33, 'a').data(), 33).size(), 48u);
}

TEST_F(SecureFile, AFileWrittenWithAnotherKeyOrDamagedLeavesTheIdEmpty) {
    auto secure = Open();
    secure->SetAnalyticsId3("device-1234");
    secure->Save(true);
    const std::string file = ScratchFolder::read(SavePath());
    SecureFileKey other = SecureFileKey::Default();
    other.key[0] ^= 1;
    ConfigLogLines log;
    EXPECT_EQ(Open(other)->GetAnalyticsId3(), "");
    EXPECT_EQ(log.CountStartingWith("Error parsing json file: " + SavePath()), 1u);
    EXPECT_EQ(ScratchFolder::read(SavePath() + ".bad"), file);

    for (const std::string& damaged : {file.substr(0, file.size() - 5), file.substr(16), std::string(1, '\x01')}) {
        ScratchFolder::write(SavePath(), damaged);
        EXPECT_EQ(Open()->GetAnalyticsId3(), "");
    }
    // A file far larger than any save file is not read.
    ScratchFolder::write(SavePath(), file);
    ASSERT_EQ(::truncate(SavePath().c_str(), static_cast<off_t>(Configuration::kMaximumFileLength + 16)), 0);
    EXPECT_EQ(Open()->GetAnalyticsId3(), "");

    // Bytes after the last block decrypt behind the zero padding, which ends the text.
    ScratchFolder::write(SavePath(), file + "xyz");
    EXPECT_EQ(Open()->GetAnalyticsId3(), "device-1234");
}

// save.dat never holds a version; a file that does (or whose root is no object) was not written by
// this program. It is kept aside and the start goes on with an empty id, whatever "Version" holds.
TEST_F(SecureFile, AFileThatIsNotASaveFileIsKeptAsideAndNeverStopsTheStart) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"AnalyticsId3": "kept", "Version": "1.0.0"})", "holds a \"Version\", which this file never has"},
        {R"({"Version": "2.5"})", "holds a \"Version\", which this file never has"},
        {R"({"Version": "1.1", "Core": {}, "App": {}})", "holds a \"Version\", which this file never has"},
        {R"(["AnalyticsId3"])", "has a root that is not a JSON object"},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        std::filesystem::remove(SavePath() + ".bad");
        const std::vector<char> cipher = SecureConfiguration::Encrypt(SecureFileKey::Default(), text.data(), text.size());
        const std::string file(cipher.begin(), cipher.end());
        ScratchFolder::write(SavePath(), file);
        ConfigLogLines log;
        std::shared_ptr<SecureConfiguration> secure;
        ASSERT_NO_THROW(secure = Open());
        EXPECT_EQ(secure->GetAnalyticsId3(), "");
        EXPECT_EQ(log.CountContaining(SavePath() + " " + reason), 1u);
        EXPECT_EQ(ScratchFolder::read(SavePath() + ".bad"), file);
        // The new id is saved in its place; the kept file stays as it was.
        secure->SetAnalyticsId3("new");
        secure->Save(true);
        EXPECT_EQ(Open()->GetAnalyticsId3(), "new");
        EXPECT_EQ(ScratchFolder::read(SavePath() + ".bad"), file);
    }
}

TEST_F(SecureFile, ANumberInPlaceOfTheIdGivesTheEmptyText) {
    const std::string text = "{\n    \"AnalyticsId3\": 5\n}";
    const std::vector<char> cipher = SecureConfiguration::Encrypt(SecureFileKey::Default(), text.data(), text.size());
    ScratchFolder::write(SavePath(), std::string(cipher.begin(), cipher.end()));
    EXPECT_EQ(Open()->GetAnalyticsId3(), "");
}

TEST_F(SecureFile, SavingItLeavesAPendingChangeOfConfigJson) {
    auto configuration = CreateDefaultConfiguration(folder.path());
    configuration->Load();
    configuration->Save(false);
    auto secure = Open();
    ConfigurationChanged = false;
    configuration->GetCoreConfig().SetSyncDelay(9u);
    secure->SetAnalyticsId3("id");
    secure->Save(true);
    EXPECT_TRUE(ConfigurationChanged);
    configuration->Save(false);
    EXPECT_NE(ScratchFolder::read(folder / "config.json").find("\"SyncDelay\": 9"), std::string::npos);

    ConfigurationChanged = false;
    secure->Save(true);
    EXPECT_FALSE(ConfigurationChanged);
}

}  // namespace
