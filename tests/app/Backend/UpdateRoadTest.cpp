#include "Source/Backend/KestromBackend.h"
#include "Source/Backend/OnlineServices.h"
#include "Source/Platform/Files.h"
#include "Source/Platform/Installation.h"
#include "Source/Platform/UpdateArchive.h"
#include "common/app/OnlinePeerFixture.h"
#include "common/wait/Eventually.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <tuple>

namespace {

using corvane::test::Inbox;
using corvane::test::OnlinePeerTest;
using corvane::test::ScratchFolder;
using OfferResult = std::tuple<bool, std::string, bool>;
using Download = std::pair<bool, std::string>;

class UpdateRoad : public OnlinePeerTest {
protected:
    void SetUp() override {
        OnlinePeerTest::SetUp();
        if (HasFatalFailure()) return;
        services = Backend::OnlineServices::Create(
            {{Backend::UpdateService, Backend::CreateBackend(1, nullptr, Settings())}});
        client = services->GetUpdateClient();
        // The package: a zip holding the program's folder.
        const std::string payloadFolder = scratch / "payload";
        std::filesystem::create_directories(payloadFolder);
        ScratchFolder::write(payloadFolder + "/Corvane", "#!/bin/sh\necho new version\n");
        Util::ZipFile(payloadFolder + "/Corvane", scratch / "package.zip");
        package = ScratchFolder::read(scratch / "package.zip");
        ASSERT_FALSE(package.empty());
    }
    void TearDown() override {
        if (services) services->Stop();
    }

    void Serve(const std::string& versionName, const std::string& bytesServed, const std::string& md5,
               size_t size) {
        ServeAt(peer->HttpsBase() + "/packages/update.zip", versionName, bytesServed, md5, size);
    }
    void ServeAt(const std::string& url, const std::string& versionName, const std::string& bytesServed,
                 const std::string& md5, size_t size) {
        peer->SetPackage("update.zip", bytesServed);
        peer->SetUpdateAnswer(200, R"({"updates":[{"version":9,"versionName":"9.0.0.1","binaryUrl":"x"},)"
                                   R"({"version":7,"versionName":")" + versionName + R"(","binaryUrl":")" + url +
                                       R"(","md5":")" + md5 + R"(","fileSize":)" + std::to_string(size) + "}]}");
    }

    OfferResult Check() {
        Inbox<std::tuple<bool, std::string, bool>> offers;
        EXPECT_TRUE(client->CheckForUpdate(
            [&](bool available, const std::string& name, bool mandatory, bool) {
                offers.Put({available, name, mandatory});
            },
            "", std::nullopt));
        EXPECT_TRUE(offers.WaitFor(1));
        return offers.Values().at(0);
    }

    Download Fetch() {
        Inbox<Download> results;
        client->DownloadUpdate([&](bool success, const std::string& path) { results.Put({success, path}); }, nullptr);
        EXPECT_TRUE(results.WaitFor(1));
        return results.Values().at(0);
    }

    std::shared_ptr<Backend::OnlineServices> services;
    std::shared_ptr<Backend::IUpdateClient> client;
    std::string package;
};

TEST_F(UpdateRoad, ChecksChoosesDownloadsVerifiesAndUnpacksIntoAPrivateFolder) {
    Serve("7.0.0.2", package, corvane::test::Md5Hex(package), package.size());

    EXPECT_EQ(Check(), std::make_tuple(true, std::string("7.0.0.2"), false));
    const auto checks = peer->Requests("/v1/checkUpdate");
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].target.substr(0, checks[0].target.find("&")), "/v1/checkUpdate?deviceTypeId=CorvaneLinux");

    const Download download = Fetch();
    ASSERT_TRUE(download.first);
    EXPECT_EQ(download.second, scratch / "Corvane/Corvane_7.0.0.2.zip");
    EXPECT_EQ(ScratchFolder::read(download.second), package);
    EXPECT_EQ(client->GetDownloadProgress(), 100u);
    struct stat folderInfo {};
    ASSERT_EQ(::stat((scratch / "Corvane").c_str(), &folderInfo), 0);
    EXPECT_EQ(folderInfo.st_mode & 0777, 0700u);

    std::string folder, error;
    ASSERT_TRUE(Util::UpdateArchive::Unpack(download.second, scratch / "Corvane", folder, error)) << error;
    EXPECT_EQ(ScratchFolder::read(folder + "/Corvane"), "#!/bin/sh\necho new version\n");
    struct stat unpackedInfo {};
    ASSERT_EQ(::stat(folder.c_str(), &unpackedInfo), 0);
    EXPECT_EQ(unpackedInfo.st_mode & 0077, 0u);
}

TEST_F(UpdateRoad, TamperedOrShortDownloadIsRefusedAndRemoved) {
    std::string tampered = package;
    tampered[tampered.size() / 2] ^= 0x5a;
    struct Case {
        std::string served, md5;
        size_t size;
    };
    const std::string shortPackage = package.substr(0, package.size() - 10);
    const std::vector<Case> cases = {
        {tampered, corvane::test::Md5Hex(package), package.size()},                // same size, other bytes
        {shortPackage, corvane::test::Md5Hex(shortPackage), package.size()},      // right MD5, short file
        {package, corvane::test::Md5Hex(package), package.size() + 1},            // right MD5, wrong size
    };
    std::string upper = corvane::test::Md5Hex(package);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const Case& c : cases) {
        Serve("7.0.0.2", c.served, c.md5, c.size);
        ASSERT_TRUE(std::get<0>(Check()));
        const Download download = Fetch();
        EXPECT_FALSE(download.first);
        EXPECT_FALSE(std::filesystem::exists(download.second)) << "a refused package stays on disk";
    }
    // An expected MD5 in upper case never matches the computed lower-case digest.
    Serve("7.0.0.2", package, upper, package.size());
    ASSERT_TRUE(std::get<0>(Check()));
    EXPECT_FALSE(Fetch().first);
}

TEST_F(UpdateRoad, PackageWithoutBothChecksOverPlainHttpOrBeyondTheCapIsRefusedBeforeAnythingRuns) {
    // The package, once unpacked and started, leaves a mark.
    const std::string mark = scratch / "update-ran";
    const std::string program = "#!/bin/sh\ntouch '" + mark + "'\n";
    int zipError = 0;
    zip_t* archive = zip_open((scratch / "marking.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &zipError);
    ASSERT_NE(archive, nullptr);
    const zip_int64_t entry = zip_file_add(archive, "Corvane/Corvane",
                                           zip_source_buffer(archive, program.data(), program.size(), 0), 0);
    ASSERT_GE(entry, 0);
    zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(entry), 0, ZIP_OPSYS_UNIX,
                                     static_cast<zip_uint32_t>(S_IFREG | 0755) << 16);
    ASSERT_EQ(zip_close(archive), 0);
    const std::string marking = ScratchFolder::read(scratch / "marking.zip");
    const std::string md5 = corvane::test::Md5Hex(marking);
    const std::string httpsUrl = peer->HttpsBase() + "/packages/update.zip";
    std::string httpUrl = httpsUrl;
    httpUrl.replace(0, 5, "http");
    const std::string larger = marking + std::string(4 << 20, '\0');

    struct Case {
        const char* what;
        std::string url, served, md5;
        size_t size;
        bool fetched;  // the download is started (and cut short by the size)
    };
    const std::vector<Case> cases = {
        {"no MD5", httpsUrl, marking, "", marking.size(), false},
        {"no size", httpsUrl, marking, md5, 0, false},
        {"neither check", httpsUrl, marking, "", 0, false},
        {"plain http", httpUrl, marking, md5, marking.size(), false},
        {"other scheme", "file://" + scratch / "marking.zip", marking, md5, marking.size(), false},
        {"declared beyond the cap", httpsUrl, marking, md5, size_t{Backend::kMaxPackageSize} + 1, false},
        {"serves more than declared", httpsUrl, larger, corvane::test::Md5Hex(larger), marking.size(), true},
    };
    for (const Case& c : cases) {
        const size_t fetchedBefore = peer->Requests("/packages").size();
        ServeAt(c.url, "7.0.0.2", c.served, c.md5, c.size);
        ASSERT_TRUE(std::get<0>(Check())) << c.what;
        const Download download = Fetch();
        EXPECT_FALSE(download.first) << c.what;
        EXPECT_EQ(peer->Requests("/packages").size() - fetchedBefore, c.fetched ? 1u : 0u) << c.what;
        if (download.first) Util::InstallUpdate(download.second, "Corvane");
        EXPECT_FALSE(std::filesystem::exists(download.second)) << c.what;
    }
    EXPECT_TRUE(std::filesystem::is_empty(scratch / "Corvane")) << "a refused package stays on disk";

    // The same package with both checks over HTTPS is installed and started.
    ServeAt(httpsUrl, "7.0.0.2", marking, md5, marking.size());
    ASSERT_TRUE(std::get<0>(Check()));
    const Download download = Fetch();
    ASSERT_TRUE(download.first);
    Util::InstallUpdate(download.second, "Corvane");
    EXPECT_TRUE(corvane::test::Eventually([&] { return std::filesystem::exists(mark); }, std::chrono::seconds(20)))
        << "the checked package was not started";
}

TEST_F(UpdateRoad, VersionNameThatCouldLeaveTheFolderIsRefusedBeforeDownloading) {
    for (const std::string name : {"../../evil", "7.0/../x", "a b", ".."}) {
        Serve(name, package, corvane::test::Md5Hex(package), package.size());
        ASSERT_TRUE(std::get<0>(Check()));
        const Download download = Fetch();
        EXPECT_FALSE(download.first);
        EXPECT_TRUE(download.second.empty());
    }
    EXPECT_TRUE(peer->Requests("/packages").empty());
}

TEST_F(UpdateRoad, MarkerFileInTheHomeFolderSelectsThePinnedTestService) {
    ScratchFolder::write(scratch / "TestUpdate.pin", "");
    Serve("7.0.0.2", package, corvane::test::Md5Hex(package), package.size());
    EXPECT_FALSE(client->IsReleaseChannel());
    EXPECT_TRUE(std::get<0>(Check()));
    EXPECT_EQ(peer->Requests("/deviceupdate/v1/checkUpdate").size(), 1u);
    EXPECT_TRUE(peer->Requests("/v1/checkUpdate").empty());
}

TEST_F(UpdateRoad, ServiceCertificateFromAnotherRootFailsTheCheck) {
    Backend::CloudSettings settings = Settings();
    settings.releaseServiceRoots = {ScratchFolder::read(pki + "/other-root.pem")};
    auto otherServices =
        Backend::OnlineServices::Create({{Backend::UpdateService, Backend::CreateBackend(1, nullptr, settings)}});
    Serve("7.0.0.2", package, corvane::test::Md5Hex(package), package.size());
    Inbox<OfferResult> offers;
    ASSERT_TRUE(otherServices->GetUpdateClient()->CheckForUpdate(
        [&](bool available, const std::string& name, bool mandatory, bool) {
            offers.Put({available, name, mandatory});
        },
        "", std::nullopt));
    ASSERT_TRUE(offers.WaitFor(1));
    EXPECT_EQ(offers.Values()[0], std::make_tuple(false, std::string(), false));
    EXPECT_TRUE(peer->Requests("/v1/checkUpdate").empty());
    otherServices->Stop();
}

}  // namespace
