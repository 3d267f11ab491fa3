#include "common/files/ScratchFolder.h"
#include "Source/Light/BridgeKeyCipher.h"
#include "Source/Light/BridgeKeyStore.h"
#include "Source/Light/SecureBridgeFileStorageAccessor.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeSettings.h"
#include "qirstream/model/QirStreamData.h"
#include "support/helpers/Base64.h"
#include "support/json/JSONNode.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <random>

namespace Qir {
namespace {

using corvane::test::ScratchFolder;

constexpr const char* appKey = "Ab3dEfGh1jKlMn0pQrStUvWxYz-_0123456789ab";  // 40 characters
constexpr const char* clientKey = "00112233445566778899AABBCCDDEEFF";

const BridgeKeyCipher::KeyWords words = {0x01234567, 0x89abcdef, 0x0f1e2d3c, 0x4b5a6978, 0x11223344,
                                         0x55667788, 0x99aabbcc, 0xddeeff00, 0xcafebabe};

class SecureBridgeStorageTest : public ::testing::Test {
protected:
    std::shared_ptr<qirstream::QirStreamData> Sample() const {
        auto data = std::make_shared<qirstream::QirStreamData>(settings);
        data->GetBridges()->clear();
        for (const auto& [id, user, key] : {std::tuple{"A1B2C3FFFE123456", appKey, clientKey},
                                            std::tuple{"B1B2C3FFFE654321", "", ""}}) {
            auto bridge = std::make_shared<qirstream::Bridge>(settings);
            bridge->SetId(id);
            bridge->SetIpAddress("192.168.1.20");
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

    // A folder in the file's place cannot be replaced: failure, and it stays as it was.
    std::filesystem::create_directories(folder / "blocked/bridge.json/inside");
    SecureBridgeFileStorageAccessor blocked(folder / "blocked/bridge.json", settings);
    blocked.Save(Sample(), [&](qirstream::OperationResult r) { result = r; });
    EXPECT_EQ(result, qirstream::OPERATION_FAILED);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "blocked/bridge.json/inside"));
    EXPECT_EQ(ScratchFolder::read(path), before);
}

TEST_F(SecureBridgeStorageTest, TheInstallationKeyIsMadeOnceAndKept) {
    const std::string keyPath = folder / "bridge.key";
    const auto first = BridgeKeyStore::LoadOrCreate(keyPath);
    const auto second = BridgeKeyStore::LoadOrCreate(keyPath);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(BridgeKeyStore::StorageKeyText(*first).size(), 14u);
    ScratchFolder::write(keyPath, "damaged");
    EXPECT_FALSE(BridgeKeyStore::LoadOrCreate(keyPath));
}

}  // namespace
}  // namespace Qir
