#include "qirstream/model/BridgeFile.h"
#include "qirstream/model/ObjectBuilder.h"
#include "qirstream/model/QirStreamData.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace qirstream;

namespace {

class BridgeFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "bridgefile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        path_ = (folder_ / "bridge.json").string();
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder_);
        Serializable::SetObjectBuilder(originalBuilder_);
    }

    std::string Read() const
    {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void Write(const std::string& text) const { std::ofstream(path_, std::ios::binary) << text; }

    std::filesystem::path folder_;
    std::string path_;
    std::shared_ptr<BridgeSettings> settings_ = std::make_shared<BridgeSettings>();
    std::shared_ptr<ObjectBuilderBase> originalBuilder_ = Serializable::GetObjectBuilder();
};

BridgePtr sample_bridge(const std::shared_ptr<BridgeSettings>& settings, int number)
{
    const std::string n = std::to_string(number);
    auto bridge = std::make_shared<Bridge>("02123400000" + n, "192.168.1." + n, true, settings);
    bridge->SetName("Bridge \"" + n + "\" – Wohnzimmer");
    bridge->SetModelId("KWZ002");
    bridge->SetApiversion("1.50.0");
    bridge->SetSwversion("1944193080");
    bridge->SetUser("user" + n);
    bridge->SetIsAuthorized(true);
    bridge->SetClientKey(std::string(32, static_cast<char>('A' + number)));
    bridge->SetCertificate("-----BEGIN CERTIFICATE-----\nMIIBxTCCAWugAwIBAgIJ\n-----END CERTIFICATE-----\n");
    for (int g = 0; g < 2; ++g) {
        auto group = std::make_shared<Group>();
        group->SetId("g" + std::to_string(g));
        group->SetClassType(GROUPCLASS_SCREEN);
        group->AddLight("0", "Left", "CVLS02", "strip", true, -1.0 / 3.0, 0.123456789, 1);
        Light gradient("1", Location(0.5, -0.25, 0), "Gradient", "CVLS03", "strip", true, false, 5);
        gradient.SetGradient({Color(1, 0, 0), Color(0, 0.5, 0.25, 0.75)});
        group->AddLight(gradient);
        group->GetPhysicalLights()->push_back(std::make_shared<Light>("p", Location(), "Lamp", "LCT", "bulb", true, false, 0));
        group->GetScenes()->push_back(std::make_shared<Scene>("s" + std::to_string(g), "t", "Read", "x_r1_d2", "img"));
        bridge->GetGroups()->push_back(group);
    }
    auto zone = std::make_shared<Zone>();
    zone->SetId("z");
    zone->SetIdV1("/groups/3");
    zone->SetArchetype(ZONEARCHETYPE_COMPUTER);
    bridge->GetZones()->push_back(zone);
    bridge->SelectGroup("g1");
    return bridge;
}

} // namespace

TEST_F(BridgeFileTest, WrittenReadAndWrittenAgainIsByteIdentical)
{
    QirStreamData data(settings_);
    data.SetVersion(3);
    data.SetActiveBridge(sample_bridge(settings_, 1));
    data.SetActiveBridge(sample_bridge(settings_, 2));
    ASSERT_TRUE(BridgeFile::Save(data, path_));
    const std::string first = Read();
    EXPECT_EQ(first, data.SerializeToString());

    // As the streaming facade does: bridges read back share its settings.
    Serializable::SetObjectBuilder(std::make_shared<ObjectBuilder>(settings_));
    QirStreamData loaded(settings_);
    ASSERT_EQ(BridgeFile::Load(loaded, path_), BridgeFile::LoadResult::Loaded);
    EXPECT_EQ(loaded.GetVersion(), 3);
    ASSERT_EQ(loaded.GetBridges()->size(), 2u);
    EXPECT_EQ(loaded.GetActiveBridge()->GetId(), "021234000002");
    EXPECT_EQ(loaded.GetActiveBridge()->GetStatus(), BRIDGE_READY);
    ASSERT_TRUE(BridgeFile::Save(loaded, path_));
    EXPECT_EQ(Read(), first);
}

TEST_F(BridgeFileTest, FileIsPrivateAndLeavesNoTemporaryBehind)
{
    QirStreamData data(settings_);
    ASSERT_TRUE(BridgeFile::Save(data, path_));
    ASSERT_TRUE(BridgeFile::Save(data, path_));
    struct stat info {};
    ASSERT_EQ(::stat(path_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
}

TEST_F(BridgeFileTest, FailedWriteKeepsTheOldFile)
{
    Write("old content");
    // The target is a folder now: rename fails and the temporary goes away.
    const std::string folderPath = (folder_ / "sub").string();
    std::filesystem::create_directory(folderPath);
    std::filesystem::create_directory(folder_ / "sub" / "child");
    EXPECT_FALSE(BridgeFile::WriteText(folderPath, "new"));
    EXPECT_FALSE(BridgeFile::WriteText((folder_ / "missing" / "bridge.json").string(), "new"));
    EXPECT_EQ(Read(), "old content");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 2);
}

TEST_F(BridgeFileTest, DamagedFileIsReportedAndNotTakenForNoBridges)
{
    QirStreamData saved(settings_);
    saved.SetActiveBridge(sample_bridge(settings_, 1));
    const std::string text = saved.SerializeToString();
    const std::string damaged[] = {"", text.substr(0, text.size() / 2), text.substr(0, text.size() - 1), "[]",
        "garbage", std::string("{\"Bridges\":[]}\0tail", 19), "{}", "{\"Version\": 2}", "{\"Bridges\": {}}",
        "{\"Bridges\": \"A1B2\"}", "{\"Bridges\": null}"};
    for (const std::string& content : damaged) {
        Write(content);
        QirStreamData data(settings_);
        data.SetActiveBridge(sample_bridge(settings_, 7));
        EXPECT_EQ(BridgeFile::Load(data, path_), BridgeFile::LoadResult::Corrupt) << content.size();
        ASSERT_EQ(data.GetBridges()->size(), 1u);
        EXPECT_EQ(data.GetActiveBridge()->GetId(), "021234000007");
    }
}

TEST_F(BridgeFileTest, MissingFileIsToldApart)
{
    QirStreamData data(settings_);
    EXPECT_EQ(BridgeFile::Load(data, path_), BridgeFile::LoadResult::Missing);
    EXPECT_EQ(data.GetBridges()->size(), 1u);
    std::filesystem::create_directory(path_);
    EXPECT_EQ(BridgeFile::Load(data, path_), BridgeFile::LoadResult::Unreadable);
}

TEST_F(BridgeFileTest, AFileLargerThanTheLimitIsNotRead)
{
    Write("{\"Bridges\":[]}");
    std::filesystem::resize_file(path_, BridgeFile::MaximumFileLength + 1);
    std::string text = "unchanged";
    EXPECT_EQ(BridgeFile::ReadText(path_, text), BridgeFile::LoadResult::TooLarge);
    EXPECT_EQ(text, "unchanged");
    std::filesystem::resize_file(path_, BridgeFile::MaximumFileLength);
    EXPECT_EQ(BridgeFile::ReadText(path_, text), BridgeFile::LoadResult::Loaded);
    EXPECT_EQ(text.size(), BridgeFile::MaximumFileLength);
}

TEST_F(BridgeFileTest, NumbersHaveAtMostSixDecimalsAndFullPrecisionFilesStillLoad)
{
    QirStreamData data(settings_);
    auto bridge = sample_bridge(settings_, 1);
    auto group = bridge->GetGroups()->front();
    group->AddLight(Light("9", Location(0.1234567, 2.0, 0.0000001), "Exact", "CVLS02", "strip", true, false, 0));
    data.SetActiveBridge(bridge);
    ASSERT_TRUE(BridgeFile::Save(data, path_));
    const std::string written = Read();
    const std::string position = "\"X\" : 0.123457,\n" + std::string(8, '\t') + "\"Y\" : 2,\n" +
                                 std::string(8, '\t') + "\"Z\" : 0\n";
    EXPECT_NE(written.find(position), std::string::npos) << written;
    EXPECT_NE(written.find("\"X\" : -0.333333,"), std::string::npos);
    EXPECT_EQ(written.find("e-"), std::string::npos);
    EXPECT_EQ(written.find("0.1234567"), std::string::npos);

    // A file that an earlier build wrote with the shortest text that reads back to each number.
    std::string older = written;
    older.replace(older.find(position), position.size(),
                  "\"X\" : 0.1234567,\n\t\t\t\t\t\t\t\t\"Y\" : 2,\n\t\t\t\t\t\t\t\t\"Z\" : 1e-07\n");
    Write(older);
    Serializable::SetObjectBuilder(std::make_shared<ObjectBuilder>(settings_));
    QirStreamData loaded(settings_);
    ASSERT_EQ(BridgeFile::Load(loaded, path_), BridgeFile::LoadResult::Loaded);
    const auto lights = loaded.GetActiveBridge()->GetGroups()->front()->GetLights();
    ASSERT_FALSE(lights->empty());
    const Location& read = lights->back()->GetPosition();
    EXPECT_EQ(read.GetX(), 0.1234567);
    EXPECT_EQ(read.GetZ(), 0.0000001);
    ASSERT_TRUE(BridgeFile::Save(loaded, path_));
    EXPECT_EQ(Read(), written);
}
