#include "qirstream/facade/AppSettings.h"
#include "qirstream/bridge/BridgeFileStorageAccessor.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeSettings.h"
#include "qirstream/model/QirStreamData.h"
#include "support/helpers/AES256.h"
#include "support/helpers/Digest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qirstream {
namespace {

class BridgeFileStorageAccessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/corvane-bridgefile-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        path = folder + "/bridge.json";
        settings = std::make_shared<AppSettings>();
        bridgeSettings = std::make_shared<BridgeSettings>();
    }
    void TearDown() override {
        std::system(("rm -rf '" + folder + "'").c_str());
    }

    std::shared_ptr<QirStreamData> SampleData() const {
        auto data = std::make_shared<QirStreamData>(bridgeSettings);
        auto bridge = std::make_shared<Bridge>(bridgeSettings);
        bridge->SetId("A1B2C3FFFE123456");
        bridge->SetIpAddress("127.0.0.1");
        bridge->SetModelId("KWZ002");
        bridge->SetUser("user-key");
        bridge->SetClientKey("00112233445566778899AABBCCDDEEFF");
        bridge->SetCertificate("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
        data->SetActiveBridge(bridge);
        data->SetVersion(2);
        return data;
    }

    OperationResult Save(BridgeFileStorageAccessor& accessor, std::shared_ptr<QirStreamData> data) {
        OperationResult result = OPERATION_FAILED;
        int calls = 0;
        accessor.Save(std::move(data), [&](OperationResult r) {
            result = r;
            ++calls;
        });
        EXPECT_EQ(calls, 1);
        return result;
    }

    std::pair<OperationResult, std::shared_ptr<QirStreamData>> Load(BridgeFileStorageAccessor& accessor) {
        std::pair<OperationResult, std::shared_ptr<QirStreamData>> out{OPERATION_SUCCESS, nullptr};
        int calls = 0;
        accessor.Load([&](OperationResult r, std::shared_ptr<QirStreamData> d) {
            out = {r, std::move(d)};
            ++calls;
        });
        EXPECT_EQ(calls, 1);
        return out;
    }

    std::string FileBytes() const {
        std::ifstream file(path, std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        return content.str();
    }

    void WriteFile(const std::string& bytes) const {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << bytes;
    }

    std::string folder;
    std::string path;
    std::shared_ptr<AppSettings> settings;
    std::shared_ptr<BridgeSettings> bridgeSettings;
};

TEST_F(BridgeFileStorageAccessorTest, PlainRoundTripWritesFormattedJsonPrivately) {
    BridgeFileStorageAccessor accessor(path, settings, bridgeSettings);
    auto data = SampleData();
    ASSERT_EQ(Save(accessor, data), OPERATION_SUCCESS);
    EXPECT_EQ(FileBytes(), data->SerializeToString());
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    auto [result, loaded] = Load(accessor);
    EXPECT_EQ(result, OPERATION_SUCCESS);
    EXPECT_EQ(loaded->SerializeToString(), data->SerializeToString());
    EXPECT_EQ(loaded->GetActiveBridge()->GetCertificate(), data->GetActiveBridge()->GetCertificate());
}

TEST_F(BridgeFileStorageAccessorTest, EncipheredRoundTripUsesTheFileFormat) {
    settings->SetStorageEncryptionKey("secret");
    BridgeFileStorageAccessor accessor(path, settings, bridgeSettings);
    auto data = SampleData();
    ASSERT_EQ(Save(accessor, data), OPERATION_SUCCESS);

    const std::string bytes = FileBytes();
    const std::string text = data->SerializeToString();
    ASSERT_EQ((bytes.size() - 1) % 16, 0u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), (16 - text.size() % 16) % 16);
    EXPECT_EQ(bytes.find("user-key"), std::string::npos);
    // The key is SHA-256 of prefix, setting and one NUL byte.
    std::string material = std::string("QZV_MORTEL_KIPA_") + "secret";
    material.push_back('\0');
    EXPECT_EQ(support::AES256::decrypt(support::sha256(material, false), bytes), text);

    auto [result, loaded] = Load(accessor);
    EXPECT_EQ(result, OPERATION_SUCCESS);
    EXPECT_EQ(loaded->SerializeToString(), text);
}

TEST_F(BridgeFileStorageAccessorTest, KeyPrefixIsASetting) {
    settings->SetStorageEncryptionKey("secret");
    BridgeFileStorageAccessor writer(path, settings, bridgeSettings, "OTHER_PREFIX____");
    ASSERT_EQ(Save(writer, SampleData()), OPERATION_SUCCESS);
    BridgeFileStorageAccessor sameAccessor(path, settings, bridgeSettings, "OTHER_PREFIX____");
    EXPECT_EQ(Load(sameAccessor).first, OPERATION_SUCCESS);
    BridgeFileStorageAccessor defaultPrefix(path, settings, bridgeSettings);
    EXPECT_EQ(Load(defaultPrefix).first, OPERATION_FAILED);
}

TEST_F(BridgeFileStorageAccessorTest, UnreadableFilesAreReportedAndKept) {
    BridgeFileStorageAccessor accessor(path, settings, bridgeSettings);
    ASSERT_EQ(Save(accessor, SampleData()), OPERATION_SUCCESS);
    const std::string plain = FileBytes();

    // A storage key set while the file is still plain JSON.
    settings->SetStorageEncryptionKey("secret");
    auto [withKey, dataWithKey] = Load(accessor);
    EXPECT_EQ(withKey, OPERATION_FAILED);
    ASSERT_EQ(dataWithKey->GetBridges()->size(), 1u);
    EXPECT_TRUE(dataWithKey->GetBridges()->front()->GetId().empty());

    // Enciphered under one key, read under another.
    ASSERT_EQ(Save(accessor, SampleData()), OPERATION_SUCCESS);
    settings->SetStorageEncryptionKey("another");
    EXPECT_EQ(Load(accessor).first, OPERATION_FAILED);

    // A plain file that is damaged.
    settings->SetStorageEncryptionKey("");
    WriteFile(plain.substr(0, plain.size() / 2));
    EXPECT_EQ(Load(accessor).first, OPERATION_FAILED);
    EXPECT_EQ(FileBytes(), plain.substr(0, plain.size() / 2));
}

TEST_F(BridgeFileStorageAccessorTest, MissingFileGivesOneEmptyBridge) {
    BridgeFileStorageAccessor accessor(path, settings, bridgeSettings);
    auto [result, data] = Load(accessor);
    EXPECT_EQ(result, OPERATION_FAILED);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetVersion(), 0);
    ASSERT_EQ(data->GetBridges()->size(), 1u);
    EXPECT_TRUE(data->GetBridges()->front()->GetIpAddress().empty());
}

TEST_F(BridgeFileStorageAccessorTest, FailedSaveIsReportedAndLeavesTheOldFile) {
    BridgeFileStorageAccessor missingFolder(folder + "/nope/bridge.json", settings, bridgeSettings);
    EXPECT_EQ(Save(missingFolder, SampleData()), OPERATION_FAILED);

    BridgeFileStorageAccessor accessor(path, settings, bridgeSettings);
    ASSERT_EQ(Save(accessor, SampleData()), OPERATION_SUCCESS);
    const std::string before = FileBytes();
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
        auto changed = SampleData();
        changed->SetVersion(7);
        EXPECT_EQ(Save(accessor, changed), OPERATION_FAILED);
        ::chmod(folder.c_str(), 0700);
        EXPECT_EQ(FileBytes(), before);
    }
}

}  // namespace
}  // namespace qirstream
