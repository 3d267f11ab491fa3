#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/http/CertificateText.h"
#include "support/http/HttpSwitches.h"
#include "support/http/TrustTable.h"
#include "support/http/TrustedCertificateData.h"

using support::get_trusted_certificates_for_url;
namespace data = support::trust_data;

namespace {

struct LookupCase {
    const char* url;
    std::vector<std::string> expected;
};

}  // namespace

TEST(TrustTable, ChoosesTheListByTheHostOfTheUrl) {
    const std::vector<LookupCase> cases{
        {"https://api.dravlen.example", data::cloud_certificates()},
        {"https://a.b.dravlen.example:8443/x?y=1", data::cloud_certificates()},
        {"https://dravlen.example/", data::default_certificates()},
        {"https://API.DRAVLEN.EXAMPLE/", data::default_certificates()},
        {"https://x.dravlen.example.other/", data::default_certificates()},
        // The gateway domain lies inside the cloud domain, so the cloud entry, tested first, wins.
        {"https://eu.gateway.dravlen.example/v1", data::cloud_certificates()},
        {"https://gateway.dravlen.example/v1", data::cloud_certificates()},
        {"https://192.168.1.20/api", data::default_certificates()},
        {"http://api.dravlen.example/", {}},
        {"HTTPS://api.dravlen.example/", {}},
        {"https://", {}},
        {"https:///path", {}},
        {"https://.dravlen.example/", data::cloud_certificates()},
        {"https://a\n.dravlen.example/", {}},
        {"https://host\r/", {}},
        {"https://user@api.dravlen.example/", data::cloud_certificates()},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(get_trusted_certificates_for_url(test.url), test.expected) << test.url;
    }
}

TEST(TrustTable, ListsHoldParsableCertificatesInTheirOrder) {
    const auto cloud = data::cloud_certificates();
    ASSERT_EQ(cloud.size(), 7u);
    EXPECT_EQ(cloud.front().rfind("DigiCert Global Root CA\n", 0), 0u);
    EXPECT_EQ(cloud.back().rfind("GTS ROOT GSR4\n", 0), 0u);
    EXPECT_EQ(data::gateway_certificates().size(), 1u);
    EXPECT_EQ(data::default_certificates().size(), 2u);
    for (const auto& text : cloud) {
        EXPECT_FALSE(support::get_pem_body(text).empty());
    }
}

TEST(TrustTable, BridgeRootsAreTheProjectRootsAndAddedRootsFollowThem) {
    const auto& builtin = support::get_bridge_ca_certificates();
    ASSERT_EQ(builtin.size(), 2u);
    mbedtls_x509_crt chain;
    mbedtls_x509_crt_init(&chain);
    for (const auto& text : builtin) {
        ASSERT_EQ(mbedtls_x509_crt_parse(&chain, reinterpret_cast<const unsigned char*>(text.c_str()),
                                         text.size() + 1),
                  0);
    }
    for (const mbedtls_x509_crt* certificate = &chain; certificate != nullptr; certificate = certificate->next) {
        EXPECT_TRUE(support::certificate_has_common_name(certificate, "root-bridge"));
    }
    mbedtls_x509_crt_free(&chain);

    std::vector<std::string> copy = builtin;
    copy.push_back("appended by a caller");
    EXPECT_EQ(support::get_bridge_ca_certificates().size(), 2u);

    support::set_additional_bridge_ca_certificates({"added root"});
    EXPECT_EQ(builtin.size(), 2u) << "a reference taken earlier stays valid and unchanged";
    const auto& with_added = support::get_bridge_ca_certificates();
    ASSERT_EQ(with_added.size(), 3u);
    EXPECT_EQ(with_added[2], "added root");
    support::set_additional_bridge_ca_certificates({});
    EXPECT_EQ(support::get_bridge_ca_certificates().size(), 2u);
}

TEST(HttpSwitches, DefaultsAndChanges) {
    EXPECT_TRUE(support::is_http2_enabled());
    EXPECT_TRUE(support::is_connection_reuse_enabled());
    EXPECT_FALSE(support::is_ssl_verification_disabled());
    support::set_http2_enabled(false);
    EXPECT_FALSE(support::is_http2_enabled());
    support::set_http2_enabled(true);
    EXPECT_TRUE(support::is_http2_enabled());
}

TEST(TrustTable, LongHostsAreLookedUpLikeShortOnes) {
    // A backtracking regular expression engine ends the process on hosts of this size.
    for (const size_t size : {size_t(100 * 1024), size_t(1024 * 1024)}) {
        const std::string name(size, 'a');
        const struct {
            std::string url;
            std::vector<std::string> expected;
        } cases[] = {
            {"https://" + name + ".dravlen.example/x", data::cloud_certificates()},
            {"https://" + name + ":443/", data::default_certificates()},
            {"https://" + name + "\n" + name, {}},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(get_trusted_certificates_for_url(c.url), c.expected) << "size " << size;
        }
    }
}
