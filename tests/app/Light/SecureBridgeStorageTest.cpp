#include "common/app/AppLogSession.h"
#include "common/files/ScratchFolder.h"
#include "Source/Light/BridgeKeyCipher.h"
#include "Source/Light/BridgeKeyStore.h"
#include "Source/Light/SecureBridgeFileStorageAccessor.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeFile.h"
#include "qirstream/model/BridgeSettings.h"
#include "qirstream/model/QirStreamData.h"
#include "support/helpers/Base64.h"
#include "support/json/JSONNode.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>

namespace Qir {
namespace {

using corvane::test::ScratchFolder;

constexpr const char* appKey = "Ab3dEfGh1jKlMn0pQrStUvWxYz-_0123456789ab";  // 40 characters
constexpr const char* clientKey = "00112233445566778899AABBCCDDEEFF";

const BridgeKeyCipher::KeyWords words = {0x01234567, 0x89abcdef, 0x0f1e2d3c, 0x4b5a6978, 0x11223344,
                                         0x55667788, 0x99aabbcc, 0xddeeff00, 0xcafebabe};

// A damaged file, or a folder (with "inside" in it) in its place, as `arrange` leaves it at `path`,
// and what must be found kept aside afterwards.
class DamagedPlace {
public:
    DamagedPlace(std::string where, const std::function<void()>& arrange) : path(std::move(where)) {
        std::filesystem::remove_all(path);
        std::filesystem::remove_all(path + ".bad");
        arrange();
        isFile = std::filesystem::is_regular_file(path);
        bytes = isFile ? ScratchFolder::read(path) : std::string();
    }
    void ExpectKeptAside() const {
        if (isFile) {
            EXPECT_EQ(ScratchFolder::read(path + ".bad"), bytes);
        } else {
            EXPECT_TRUE(std::filesystem::is_directory(path + ".bad/inside"));
        }
    }

private:
    std::string path;
    bool isFile = false;
    std::string bytes;
};

class SecureBridgeStorageTest : public ::testing::Test {
protected:
    std::shared_ptr<qirstream::QirStreamData> Sample() const {
        auto data = std::make_shared<qirstream::QirStreamData>(settings);
        data->GetBridges()->clear();
        for (const auto& [id, user, key] : {std::tuple{"A1B2C3FFFE123456", appKey, clientKey},
                                            std::tuple{"B1B2C3FFFE654321", "", ""}}) {
            auto bridge = std::make_shared<qirstream::Bridge>(settings);
            bridge->SetId(id);
            bridge->SetHostAndPort("192.168.1.20", "");
            bridge->SetName("Hall");
            bridge->SetSwversion("1962097030");
            bridge->SetUser(user);
            bridge->SetClientKey(key);
            data->GetBridges()->push_back(bridge);
        }
        return data;
    }

    qirstream::OperationResult Save(const std::shared_ptr<qirstream::QirStreamData>& data) {
        qirstream::OperationResult result = qirstream::OPERATION_FAILED;
        int calls = 0;
        accessor.Save(data, [&](qirstream::OperationResult r) {
            result = r;
            ++calls;
        });
        EXPECT_EQ(calls, 1);
        return result;
    }

    std::pair<qirstream::OperationResult, std::shared_ptr<qirstream::QirStreamData>> Load() {
        std::pair<qirstream::OperationResult, std::shared_ptr<qirstream::QirStreamData>> out{qirstream::OPERATION_FAILED,
                                                                                            nullptr};
        accessor.Load([&](qirstream::OperationResult r, std::shared_ptr<qirstream::QirStreamData> d) { out = {r, d}; });
        return out;
    }

    ScratchFolder folder;
    std::string path = folder / "bridge.json";
    std::shared_ptr<qirstream::BridgeSettings> settings = std::make_shared<qirstream::BridgeSettings>();
    SecureBridgeFileStorageAccessor accessor{path, settings};
};

TEST(BridgeKeyCipherTest, ReordersBlocksAndHeadAsTheFileFormatSays) {
    EXPECT_EQ(BridgeKeyCipher::Reorder("abcd"), "dcba");
    EXPECT_EQ(BridgeKeyCipher::Reorder("abcdef"), "fedcab");
    EXPECT_EQ(BridgeKeyCipher::Restore("fedcab"), "abcdef");
    EXPECT_EQ(BridgeKeyCipher::Restore(BridgeKeyCipher::Reorder("abcdefghijk")), "abcdefghijk");
}

TEST(BridgeKeyCipherTest, KeysBecomeSixtyFourCharactersAndComeBack) {
    const BridgeKeyCipher cipher(words);
    for (const std::string& value : {std::string(appKey), std::string(clientKey)}) {
        const std::string stored = cipher.EncipherText(value);
        EXPECT_EQ(stored.size(), 64u) << value;
        EXPECT_EQ(stored.find('='), std::string::npos);
        EXPECT_EQ(cipher.DecipherText(stored), value);
    }
    EXPECT_EQ(cipher.EncipherText(""), "");
    EXPECT_EQ(cipher.DecipherText(""), "");
    EXPECT_EQ(cipher.DecipherText(cipher.EncipherText("a")), "a");
    EXPECT_EQ(cipher.DecipherText(cipher.EncipherText(std::string(255, 'z'))), std::string(255, 'z'));
    EXPECT_EQ(cipher.EncipherText("has space"), "");
    // Another installation's words read nothing back.
    BridgeKeyCipher::KeyWords other = words;
    other[8] ^= 1;
    EXPECT_NE(BridgeKeyCipher(other).DecipherText(cipher.EncipherText(appKey)), appKey);
}

TEST(BridgeKeyCipherTest, DamagedTextsGiveEmptyValuesAndNeverReadPastTheBlock) {
    const BridgeKeyCipher cipher(words);
    const std::string stored = cipher.EncipherText(clientKey);
    EXPECT_EQ(cipher.DecipherText(stored.substr(0, 63)), "");
    EXPECT_EQ(cipher.DecipherText("not base64 at all!"), "");
    EXPECT_EQ(cipher.DecipherText(stored.substr(0, 22)), "");  // one block of another plaintext
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes(16 * (1 + round % 3), '\0');
        for (char& c : bytes) {
            c = static_cast<char>(random());
        }
        std::string text = support::Base64::encode(bytes);
        text = text.substr(0, text.find_first_of("=\n"));
        const std::string value = cipher.DecipherText(text);
        EXPECT_LE(value.size(), bytes.size() * 8 / 6);
    }
    std::string tampered = stored;
    tampered[10] = tampered[10] == 'A' ? 'B' : 'A';
    EXPECT_NE(cipher.DecipherText(tampered), clientKey);
}

TEST_F(SecureBridgeStorageTest, SavedKeysAreEncipheredAndLoadBackWithEveryOtherField) {
    ASSERT_EQ(Save(Sample()), qirstream::OPERATION_SUCCESS);
    const std::string text = ScratchFolder::read(path);
    EXPECT_EQ(text.find(appKey), std::string::npos);
    EXPECT_EQ(text.find(clientKey), std::string::npos);
    EXPECT_NE(text.find("192.168.1.20"), std::string::npos);
    const auto document = support::JSONNode::parse(text);
    const auto& stored = document.get("Bridges").at(0);
    EXPECT_EQ(stored.get("User").as_string().size(), 64u);
    EXPECT_EQ(stored.get("ClientKey").as_string().size(), 64u);
    EXPECT_EQ(document.get("Bridges").at(1).get("User").as_string(), "");

    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(BridgeKeyStore::KeyPathFor(path).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const auto [result, data] = Load();
    ASSERT_EQ(result, qirstream::OPERATION_SUCCESS);
    ASSERT_EQ(data->GetBridges()->size(), 2u);
    const auto& bridge = data->GetBridges()->at(0);
    EXPECT_EQ(bridge->GetUser(), appKey);
    EXPECT_EQ(bridge->GetClientKey(), clientKey);
    EXPECT_EQ(bridge->GetName(), "Hall");
    EXPECT_EQ(bridge->GetSwversion(), "1962097030");
    EXPECT_EQ(data->GetBridges()->at(1)->GetUser(), "");
}

TEST_F(SecureBridgeStorageTest, SavingLeavesTheCallersBridgesPlain) {
    const auto data = Sample();
    ASSERT_EQ(Save(data), qirstream::OPERATION_SUCCESS);
    EXPECT_EQ(data->GetBridges()->at(0)->GetUser(), appKey);
    EXPECT_EQ(data->GetBridges()->at(0)->GetClientKey(), clientKey);
}

TEST_F(SecureBridgeStorageTest, ATamperedKeyLoadsEmptyAndTheRestLoadsNormally) {
    ASSERT_EQ(Save(Sample()), qirstream::OPERATION_SUCCESS);
    auto document = support::JSONNode::parse(ScratchFolder::read(path));
    support::JSONNode* user = document.find("Bridges")->children().at(0).find("User");
    user->set_string(user->as_string().substr(0, 40));
    ScratchFolder::write(path, document.write_formatted());

    const auto [result, data] = Load();
    ASSERT_EQ(result, qirstream::OPERATION_SUCCESS);
    EXPECT_EQ(data->GetBridges()->at(0)->GetUser(), "");
    EXPECT_EQ(data->GetBridges()->at(0)->GetClientKey(), clientKey);
    EXPECT_EQ(data->GetBridges()->at(0)->GetName(), "Hall");
}

TEST_F(SecureBridgeStorageTest, MissingFileFailsWithOneEmptyBridgeAndAnEmptyFileHasNone) {
    auto [missing, fresh] = Load();
    EXPECT_EQ(missing, qirstream::OPERATION_FAILED);
    ASSERT_EQ(fresh->GetBridges()->size(), 1u);
    EXPECT_TRUE(fresh->GetBridges()->at(0)->GetId().empty());

    ScratchFolder::write(path, "");
    auto [empty, none] = Load();
    EXPECT_EQ(empty, qirstream::OPERATION_SUCCESS);
    EXPECT_TRUE(none->GetBridges()->empty());
}

TEST_F(SecureBridgeStorageTest, AFailedWriteIsReportedAndTheOldFileStays) {
    ASSERT_EQ(Save(Sample()), qirstream::OPERATION_SUCCESS);
    const std::string before = ScratchFolder::read(path);

    SecureBridgeFileStorageAccessor nowhere(folder / "missing-folder/bridge.json", settings);
    qirstream::OperationResult result = qirstream::OPERATION_SUCCESS;
    nowhere.Save(Sample(), [&](qirstream::OperationResult r) { result = r; });
    EXPECT_EQ(result, qirstream::OPERATION_FAILED);

    // A folder in the file's place cannot be read: it is kept aside whole, then the file is written.
    std::filesystem::create_directories(folder / "blocked/bridge.json/inside");
    SecureBridgeFileStorageAccessor blocked(folder / "blocked/bridge.json", settings);
    blocked.Save(Sample(), [&](qirstream::OperationResult r) { result = r; });
    EXPECT_EQ(result, qirstream::OPERATION_SUCCESS);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "blocked/bridge.json.bad/inside"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "blocked/bridge.json"));
    EXPECT_EQ(ScratchFolder::read(path), before);
}

// A file that is there but is no list of bridges is never taken for "no bridges" and then saved
// over: it is kept aside byte for byte with a line that says why, and the load reports it so that
// the connection flow tells the user; the next pairing is saved in its place.
TEST_F(SecureBridgeStorageTest, DamagedFilesAreKeptAsideAndReportedAsSuch) {
    ASSERT_EQ(Save(Sample()), qirstream::OPERATION_SUCCESS);
    const std::string saved = ScratchFolder::read(path);
    struct Case {
        std::string name;
        std::function<void()> arrange;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"cut short", [&] { ScratchFolder::write(path, saved.substr(0, saved.size() / 2)); },
         "is not a list of bridges"},
        {"no \"Bridges\"", [&] { ScratchFolder::write(path, R"({"Version": 2})"); }, "is not a list of bridges"},
        {"\"Bridges\" an object", [&] { ScratchFolder::write(path, R"({"Bridges": {"Id": "A1"}})"); },
         "is not a list of bridges"},
        {"root an array", [&] { ScratchFolder::write(path, "[]"); }, "is not a list of bridges"},
        {"far too large",
         [&] {
             ScratchFolder::write(path, "{");
             ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(qirstream::BridgeFile::MaximumFileLength + 1)), 0);
         },
         "is larger than " + std::to_string(qirstream::BridgeFile::MaximumFileLength) + " bytes"},
        {"a folder in its place", [&] { std::filesystem::create_directories(folder / "bridge.json/inside"); },
         "cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DamagedPlace damaged(path, c.arrange);
        std::filesystem::remove(folder / "log.txt");
        auto logSession = std::make_unique<corvane::test::AppLogSession>(folder.path());
        const auto [result, data] = Load();
        logSession.reset();
        EXPECT_EQ(result, qirstream::OPERATION_FAILED_DAMAGED_DATA_KEPT);
        ASSERT_EQ(data->GetBridges()->size(), 1u);
        EXPECT_TRUE(data->GetBridges()->at(0)->GetId().empty());
        EXPECT_FALSE(std::filesystem::exists(path));
        damaged.ExpectKeptAside();
        EXPECT_NE(ScratchFolder::read(folder / "log.txt").find(path + " " + c.reason + "; kept as " + path + ".bad"),
                  std::string::npos);

        ASSERT_EQ(Save(Sample()), qirstream::OPERATION_SUCCESS);
        EXPECT_EQ(Load().second->GetBridges()->at(0)->GetUser(), appKey);
        damaged.ExpectKeptAside();
    }
}

TEST_F(SecureBridgeStorageTest, TheInstallationKeyIsMadeOnceAndKept) {
    const std::string keyPath = folder / "bridge.key";
    const auto first = BridgeKeyStore::LoadOrCreate(keyPath);
    const auto second = BridgeKeyStore::LoadOrCreate(keyPath);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(BridgeKeyStore::StorageKeyText(*first).size(), 14u);
}

// A key file that cannot be used is kept aside and a new key made and stored, so that the next
// pairing is saved (and not made again at every start).
TEST_F(SecureBridgeStorageTest, ADamagedOrUnreadableKeyFileIsKeptAsideAndANewKeyStored) {
    const std::string keyPath = folder / "bridge.key";
    struct Case {
        std::string name;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases = {
        {"not hexadecimal", [&] { ScratchFolder::write(keyPath, std::string(72, 'x')); }},
        {"too short", [&] { ScratchFolder::write(keyPath, "0123abcd"); }},
        {"far too large",
         [&] {
             ScratchFolder::write(keyPath, std::string(72, 'a'));
             ASSERT_EQ(::truncate(keyPath.c_str(), static_cast<off_t>(qirstream::BridgeFile::MaximumFileLength + 1)),
                       0);
         }},
        {"a folder in its place", [&] { std::filesystem::create_directories(keyPath + "/inside"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DamagedPlace damaged(keyPath, c.arrange);
        const auto made = BridgeKeyStore::LoadOrCreate(keyPath);
        ASSERT_TRUE(made);
        EXPECT_EQ(BridgeKeyStore::LoadOrCreate(keyPath), made);
        damaged.ExpectKeptAside();
        // The pairing is stored under the new key and read back.
        ASSERT_EQ(Save(Sample()), qirstream::OPERATION_SUCCESS);
        EXPECT_EQ(Load().second->GetBridges()->at(0)->GetUser(), appKey);
    }
}

}  // namespace
}  // namespace Qir
