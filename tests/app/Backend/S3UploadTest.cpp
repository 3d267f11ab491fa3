#include "Source/Backend/AWSConnector.h"
#include "Source/Backend/CrashDumpClient.h"
#include "Source/Backend/OnlineServices.h"
#include "Source/Platform/Installation.h"
#include "Source/Platform/TextConversions.h"
#include "common/app/OnlinePeerFixture.h"
#include "tools/online-peer/SigV4.h"

#include <gtest/gtest.h>

#include <curl/curl.h>
#include <zip.h>

#include <filesystem>

namespace {

using corvane::test::Inbox;
using corvane::test::OnlinePeerTest;
using corvane::test::ScratchFolder;
using namespace std::chrono_literals;

// AWS's published Signature Version 4 example for S3 ("GET Object").
constexpr const char* kExampleKeyId = "AKIAIOSFODNN7EXAMPLE";
constexpr const char* kExampleSecret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
constexpr const char* kExampleEmptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr const char* kExampleAuthorization =
    "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
    "SignedHeaders=host;range;x-amz-content-sha256;x-amz-date, "
    "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41";

class S3Upload : public OnlinePeerTest {
protected:
    Backend::AmazonAWSConfig Config(const std::string& secret) const {
        Backend::AmazonAWSConfig config;
        config.accessKeyId = kS3KeyId;
        config.secretKey = secret;
        config.scheme = "http";
        config.connectTo = "127.0.0.1:" + std::to_string(peer->S3Port());
        return config;
    }
    std::string CrashFolder() const { return scratch / "data/Corvane/crashes"; }
    std::string WriteDump(const std::string& name, const std::string& content) {
        std::filesystem::create_directories(CrashFolder());
        ScratchFolder::write(CrashFolder() + "/" + name, content);
        return CrashFolder() + "/" + name;
    }
};

TEST_F(S3Upload, SignerReproducesThePublishedExample) {
    CURL* handle = curl_easy_init();
    const std::string connectTo = "examplebucket.s3.amazonaws.com:80:127.0.0.1:" + std::to_string(peer->S3Port());
    curl_slist* route = curl_slist_append(nullptr, connectTo.c_str());
    curl_slist* headers = curl_slist_append(nullptr, "Range: bytes=0-9");
    headers = curl_slist_append(headers, (std::string("x-amz-content-sha256: ") + kExampleEmptyHash).c_str());
    headers = curl_slist_append(headers, "x-amz-date: 20130524T000000Z");
    curl_easy_setopt(handle, CURLOPT_URL, "http://examplebucket.s3.amazonaws.com/test.txt");
    curl_easy_setopt(handle, CURLOPT_CONNECT_TO, route);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    Backend::AWSConnector::SignRequest(handle, "us-east-1", kExampleKeyId, kExampleSecret);
    EXPECT_EQ(curl_easy_perform(handle), CURLE_OK);
    curl_easy_cleanup(handle);
    curl_slist_free_all(headers);
    curl_slist_free_all(route);

    const auto seen = peer->Requests("/test.txt");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].header("Authorization"), kExampleAuthorization);

    // The peer's own verifier is pinned by the same example before it judges uploads.
    corvane::peer::SigV4Request request{"GET", "/test.txt", "",
                                        {{"Host", "examplebucket.s3.amazonaws.com"},
                                         {"Range", "bytes=0-9"},
                                         {"x-amz-content-sha256", kExampleEmptyHash},
                                         {"x-amz-date", "20130524T000000Z"}},
                                        kExampleEmptyHash};
    EXPECT_EQ(corvane::peer::VerifySignature(request, kExampleAuthorization, "20130524T000000Z", kExampleKeyId,
                                             kExampleSecret),
              "");
    EXPECT_EQ(corvane::peer::VerifySignature(request, kExampleAuthorization, "20130524T000000Z", kExampleKeyId,
                                             "wrong"),
              "signature does not match");
}

TEST_F(S3Upload, CrashDumpIsZippedSignedAndStoredUnderItsKey) {
    const Backend::AmazonAWSConfig config = Config(kS3Secret);
    auto services = Backend::OnlineServices::Create({{Backend::CrashDumpService, Backend::CreateBackend(0, &config)}});
    const std::string dump = WriteDump("crash.dmp", "raw dump bytes");
    Inbox<bool> done;
    services->GetCrashDumpClient()->UploadCrashDump(dump, "device-1", "12345", true, [&](bool ok) { done.Put(ok); });
    ASSERT_TRUE(done.WaitFor(1));
    EXPECT_TRUE(done.Values()[0]) << peer->LastS3Refusal();

    const auto objects = peer->Objects();
    ASSERT_EQ(objects.size(), 1u);
    const std::string version = Util::ToUtf8(Util::GetAppVersion());
    EXPECT_EQ(objects[0].key, version + "/Linux/12345/device-1/crash.zip");
    EXPECT_EQ(objects[0].contentType, "application/zip");
    EXPECT_EQ(objects[0].tagging, "");
    const auto puts = peer->Requests("/");
    EXPECT_EQ(puts.back().header("x-amz-content-sha256"), "UNSIGNED-PAYLOAD");
    EXPECT_EQ(puts.back().header("Host"), "rezozivuzaduz.s3.us-east-1.amazonaws.com");

    // The stored object is a zip archive with the dump as its one entry; the local archive is gone.
    const std::string stored = scratch / "stored.zip";
    ScratchFolder::write(stored, objects[0].body);
    int error = 0;
    zip_t* archive = zip_open(stored.c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(zip_get_num_entries(archive, 0), 1);
    EXPECT_STREQ(zip_get_name(archive, 0, 0), "crash.dmp");
    zip_close(archive);
    EXPECT_FALSE(std::filesystem::exists(scratch / "Corvane/crash.zip"));
}

TEST_F(S3Upload, WrongSecretIsRejectedByTheBucket) {
    Backend::AWSConnector connector;
    const Backend::AmazonAWSConfig config = Config("not-the-secret");
    connector.Init(&config);
    const std::string file = WriteDump("report.zip", "zip bytes");
    Inbox<bool> done;
    connector.UploadFile(file, {}, "1.0/Linux/1/dev", [&](bool ok) { done.Put(ok); });
    ASSERT_TRUE(done.WaitFor(1));
    EXPECT_FALSE(done.Values()[0]);
    EXPECT_EQ(peer->S3Rejections(), 1);
    EXPECT_EQ(peer->LastS3Refusal(), "signature does not match");
    EXPECT_TRUE(peer->Objects().empty());
}

TEST_F(S3Upload, TagsOneUploadAtATimeAndRefusesWhatCannotBeSent) {
    Backend::AWSConnector connector;
    const Backend::AmazonAWSConfig config = Config(kS3Secret);
    connector.Init(&config);
    const std::string file = WriteDump("report.zip", "zip bytes");

    Inbox<bool> first, second;
    connector.UploadFile(file, {{"k1", "v1"}, {"k2", "v2"}}, "a/b", [&](bool ok) { first.Put(ok); });
    connector.UploadFile(file, {}, "a/b", [&](bool ok) { second.Put(ok); });
    // The second is refused at once unless the first has already finished.
    ASSERT_TRUE(first.WaitFor(1));
    ASSERT_TRUE(second.WaitFor(1));
    EXPECT_TRUE(first.Values()[0]);
    EXPECT_EQ(peer->Objects().size(), second.Values()[0] ? 2u : 1u);
    ASSERT_GE(peer->Objects().size(), 1u);
    EXPECT_EQ(peer->Objects()[0].tagging, "k1=v1&k2=v2");
    EXPECT_EQ(peer->Objects()[0].body, "zip bytes");

    const std::vector<std::string> refused = {"bare-name.zip", scratch / "missing.zip", WriteDump("empty.zip", "")};
    for (const std::string& path : refused) {
        Inbox<bool> done;
        connector.UploadFile(path, {}, "a/b", [&](bool ok) { done.Put(ok); });
        ASSERT_TRUE(done.WaitFor(1));
        EXPECT_FALSE(done.Values()[0]) << path;
    }
    EXPECT_EQ(Backend::AWSConnector::EncodeKey("1.0/Linux/9/dev id+x.zip"), "1.0/Linux/9/dev%20id%2Bx.zip");
}

TEST_F(S3Upload, CrashDumpClientSendsOnlyDumpsFromTheCrashFolder) {
    const Backend::AmazonAWSConfig config = Config(kS3Secret);
    auto services = Backend::OnlineServices::Create({{Backend::CrashDumpService, Backend::CreateBackend(0, &config)}});
    auto client = services->GetCrashDumpClient();

    Inbox<bool> none;
    client->UploadCrashDump("", "device", "1", true, [&](bool ok) { none.Put(ok); });
    ASSERT_TRUE(none.WaitFor(1, 0ms));
    EXPECT_TRUE(none.Values()[0]);

    const std::string secret = scratch / "id_rsa";
    ScratchFolder::write(secret, "private key");
    WriteDump("placeholder", "x");
    for (const std::string& path : {secret, CrashFolder() + "/../../../id_rsa", CrashFolder()}) {
        Inbox<bool> done;
        client->UploadCrashDump(path, "device", "1", true, [&](bool ok) { done.Put(ok); });
        ASSERT_TRUE(done.WaitFor(1, 0ms));
        EXPECT_FALSE(done.Values()[0]) << path;
    }
    EXPECT_TRUE(peer->Requests("/").empty());

    // Bound to a backend of another kind, nothing is uploaded and done is not called.
    auto cloudOnly = Backend::OnlineServices::Create({{Backend::CrashDumpService, Backend::CreateBackend(-1, nullptr)}});
    bool called = false;
    cloudOnly->GetCrashDumpClient()->UploadCrashDump(WriteDump("c.dmp", "d"), "device", "1", true,
                                                     [&](bool) { called = true; });
    EXPECT_FALSE(called);
}

}  // namespace
