#include "qirstream/model/AppSettings.h"
#include "qirstream/bridge/BridgeFileStorageAccessor.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeFile.h"
#include "qirstream/model/BridgeSettings.h"
#include "qirstream/model/QirStreamData.h"
#include "support/helpers/AES256.h"
#include "support/helpers/Digest.h"
#include "support/json/JSONNode.h"
#include "common/log/LogSinkCapture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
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
        bridge->SetHostAndPort("127.0.0.1", "");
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
    EXPECT_EQ(Load(defaultPrefix).first, OPERATION_FAILED_DAMAGED_DATA_KEPT);
}

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// A file that is there but cannot be read is never saved over: it is kept aside with one log
// line, and loading goes on with no bridges.
TEST_F(BridgeFileStorageAccessorTest, UnreadableFilesAreKeptAsideBeforeAnythingIsSaved) {
    BridgeFileStorageAccessor accessor(path, settings, bridgeSettings);
    ASSERT_EQ(Save(accessor, SampleData()), OPERATION_SUCCESS);
    const std::string plain = FileBytes();
    std::string enciphered;

    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string kept;
    };
    const std::vector<Case> cases = {
        {"a storage key set while the file is still plain JSON",
            [&] { settings->SetStorageEncryptionKey("secret"); }, plain},
        {"enciphered under one key, read under another",
            [&] {
                ASSERT_EQ(Save(accessor, SampleData()), OPERATION_SUCCESS);
                enciphered = FileBytes();
                settings->SetStorageEncryptionKey("another");
            },
            ""},
        {"a plain file cut short",
            [&] {
                settings->SetStorageEncryptionKey("");
                WriteFile(plain.substr(0, plain.size() / 2));
            },
            plain.substr(0, plain.size() / 2)},
        {"a document without \"Bridges\"", [&] { WriteFile("{\"Version\": 2}"); }, "{\"Version\": 2}"},
        {"\"Bridges\" that is not an array", [&] { WriteFile("{\"Bridges\": {\"Id\": \"A1\"}}"); },
            "{\"Bridges\": {\"Id\": \"A1\"}}"},
        {"a bridge whose user is not text", [&] { WriteFile("{\"Bridges\": [{\"Id\": \"A1\", \"User\": 7}]}"); },
            "{\"Bridges\": [{\"Id\": \"A1\", \"User\": 7}]}"},
        {"a file larger than any list of bridges",
            [&] {
                WriteFile("{");
                ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(BridgeFile::MaximumFileLength + 1)), 0);
            },
            "{" + std::string(BridgeFile::MaximumFileLength, '\0')},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string keptName = i == 0 ? path + ".bad" : path + ".bad." + std::to_string(i);
        cases[i].arrange();
        corvane::test::LogSinkCapture log;
        auto [result, data] = Load(accessor);
        EXPECT_EQ(result, OPERATION_FAILED_DAMAGED_DATA_KEPT);
        ASSERT_EQ(data->GetBridges()->size(), 1u);
        EXPECT_TRUE(data->GetBridges()->front()->GetId().empty());
        EXPECT_EQ(log.count("cannot be read; kept as " + keptName), 1);
        EXPECT_EQ(ReadAll(keptName), cases[i].kept.empty() ? enciphered : cases[i].kept);
        EXPECT_NE(::access(path.c_str(), F_OK), 0);
        // The next pairing saves a new file; what was kept stays as it was.
        ASSERT_EQ(Save(accessor, SampleData()), OPERATION_SUCCESS);
        EXPECT_EQ(ReadAll(keptName), cases[i].kept.empty() ? enciphered : cases[i].kept);
        EXPECT_EQ(Load(accessor).first, OPERATION_SUCCESS);
    }
}

TEST_F(BridgeFileStorageAccessorTest, SaveWithoutALoadKeepsADamagedFileAside) {
    WriteFile("{\"Bridges\": [ {\"type\" : \"qirstream.Bridge\", \"Id\" : \"OLD");
    BridgeFileStorageAccessor accessor(path, settings, bridgeSettings);
    ASSERT_EQ(Save(accessor, SampleData()), OPERATION_SUCCESS);
    EXPECT_EQ(ReadAll(path + ".bad"), "{\"Bridges\": [ {\"type\" : \"qirstream.Bridge\", \"Id\" : \"OLD");
    EXPECT_EQ(Load(accessor).first, OPERATION_SUCCESS);
}

TEST_F(BridgeFileStorageAccessorTest, EmptyFileLoadsAsNoBridges) {
    for (const std::string key : {"", "secret"}) {
        SCOPED_TRACE(key);
        settings->SetStorageEncryptionKey(key);
        WriteFile("");
        BridgeFileStorageAccessor accessor(path, settings, bridgeSettings);
        auto [result, data] = Load(accessor);
        EXPECT_EQ(result, OPERATION_SUCCESS);
        EXPECT_EQ(data->GetVersion(), 0);
        EXPECT_TRUE(data->GetBridges()->empty());
        EXPECT_NE(::access((path + ".bad").c_str(), F_OK), 0);
    }
}

// Text from the bridge that is not well-formed UTF-8 (here an unpaired surrogate escape in its
// name) must never make our own file unreadable after a pairing.
TEST_F(BridgeFileStorageAccessorTest, ABridgeNameWithALoneSurrogateStillLoadsAgain) {
    auto data = SampleData();
    const support::JSONNode answer = support::JSONNode::parse(R"({"name":"Living\udc00room\ud800"})");
    ASSERT_TRUE(answer.is_object());
    data->GetActiveBridge()->SetName(answer.get("name").as_string());
    for (const std::string key : {"", "secret"}) {
        SCOPED_TRACE(key);
        settings->SetStorageEncryptionKey(key);
        BridgeFileStorageAccessor accessor(path, settings, bridgeSettings);
        ASSERT_EQ(Save(accessor, data), OPERATION_SUCCESS);
        auto [result, loaded] = Load(accessor);
        ASSERT_EQ(result, OPERATION_SUCCESS);
        EXPECT_EQ(loaded->GetActiveBridge()->GetName(), "Living\xef\xbf\xbdroom\xef\xbf\xbd");
        EXPECT_EQ(loaded->GetActiveBridge()->GetClientKey(), "00112233445566778899AABBCCDDEEFF");
    }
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
