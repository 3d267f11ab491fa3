#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "HttpTestSupport.h"
#include "support/helpers/Base64.h"
#include "support/http/CertificateText.h"

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// The DER bytes of the first certificate of a PEM text.
std::string der_of(const std::string& pem) {
    mbedtls_x509_crt chain;
    mbedtls_x509_crt_init(&chain);
    mbedtls_x509_crt_parse(&chain, reinterpret_cast<const unsigned char*>(pem.c_str()), pem.size() + 1);
    std::string der(reinterpret_cast<const char*>(chain.raw.p), chain.raw.len);
    mbedtls_x509_crt_free(&chain);
    return der;
}

class CertificateText : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string dir = corvane::test::test_pki_dir();
        ASSERT_FALSE(dir.empty()) << "test PKI could not be generated";
        leaf = read_file(dir + "/leaf-bridge-a.pem");
        upper = read_file(dir + "/leaf-bridge-a-upper.pem");
        ASSERT_FALSE(der_of(leaf).empty());
    }

    std::string leaf;
    std::string upper;
};

}  // namespace

TEST_F(CertificateText, DerToPemIsThreeLinesWithTheWholeBase64OnOne) {
    EXPECT_EQ(support::der_to_pem(nullptr, 0), "-----BEGIN CERTIFICATE-----\n\n-----END CERTIFICATE-----\n");
    const std::string der = der_of(leaf);
    const std::string pem = support::der_to_pem(reinterpret_cast<const unsigned char*>(der.data()), der.size());
    const size_t first = pem.find('\n');
    const size_t second = pem.find('\n', first + 1);
    EXPECT_EQ(second - first - 1, 4 * ((der.size() + 2) / 3));
    EXPECT_EQ(pem.substr(second + 1), "-----END CERTIFICATE-----\n");
    EXPECT_EQ(support::get_pem_body(pem), pem.substr(first + 1, second - first - 1));
    EXPECT_TRUE(support::certificates_equal(pem, leaf)) << "64-column and one-line layouts are the same certificate";
}

TEST_F(CertificateText, PemBodyAndFirstBlockCases) {
    const std::string body = "QUJD";
    const std::string block = "-----BEGIN CERTIFICATE-----\n" + body + "\n-----END CERTIFICATE-----";
    EXPECT_EQ(support::get_pem_body("title\n" + block + "\n" + block + "\n"), body);
    EXPECT_EQ(support::get_pem_body("-----BEGIN CERTIFICATE----\nQUJD\n-----END CERTIFICATE-----\n"), body);
    EXPECT_EQ(support::get_pem_body("-----BEGIN CERTIFICATE-----\nQUJD\n"), "");
    const std::string crlf = "-----BEGIN CERTIFICATE-----\r\nQUJD\r\n-----END CERTIFICATE-----";
    EXPECT_EQ(support::get_pem_body(crlf + "\r\n"), "");
    EXPECT_EQ(support::get_pem_body(crlf), "\rQUJD\r");

    EXPECT_EQ(support::get_first_pem("Title one\n" + block + "\nTitle two\n" + block + "\n"), block);
    EXPECT_EQ(support::get_first_pem("prefix " + block + "\n"), "prefix " + block);
    EXPECT_EQ(support::get_first_pem("no certificate here"), "");
}

TEST(CertificateTextBlocks, EveryCompleteBlockInOrderWithALineFeed) {
    const std::string first = "-----BEGIN CERTIFICATE-----\nQUJD\n-----END CERTIFICATE-----";
    const std::string second = "-----BEGIN CERTIFICATE-----\nREVG\n-----END CERTIFICATE-----";
    const struct {
        std::string text;
        std::vector<std::string> blocks;
    } cases[] = {
        {"", {}},
        {"no certificate here", {}},
        {"Title\n" + first + "\n\nOther\n" + second, {first + "\n", second + "\n"}},
        {first + second, {first + "\n", second + "\n"}},
        {first + "\n-----BEGIN CERTIFICATE-----\nunfinished\n", {first + "\n"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(support::pem_certificate_blocks(c.text), c.blocks) << c.text;
    }
}

TEST_F(CertificateText, CertificatesEqualComparesTheFirstParsableCertificates) {
    EXPECT_TRUE(support::certificates_equal(leaf, leaf + upper));
    EXPECT_FALSE(support::certificates_equal(leaf, upper));
    EXPECT_FALSE(support::certificates_equal("garbage", "garbage"));
}

TEST_F(CertificateText, CommonNameMustMatchExactly) {
    mbedtls_x509_crt chain;
    mbedtls_x509_crt_init(&chain);
    ASSERT_EQ(mbedtls_x509_crt_parse(&chain, reinterpret_cast<const unsigned char*>(leaf.c_str()), leaf.size() + 1), 0);
    EXPECT_TRUE(support::certificate_has_common_name(&chain, "bridge-a"));
    EXPECT_FALSE(support::certificate_has_common_name(&chain, "BRIDGE-A"));
    EXPECT_FALSE(support::certificate_has_common_name(&chain, "bridge-"));
    EXPECT_FALSE(support::certificate_has_common_name(&chain, "Dravlen Qir")) << "only common names count";
    mbedtls_x509_crt_free(&chain);
}

namespace {

// The patterns these helpers are defined by, matched by the standard library's engine: the
// reference for texts short enough for its recursion.
std::string reference_pem_body(std::string text) {
    static const std::regex pattern(".*?-----BEGIN CERTIFICATE-----?([\\w\\W]*?)-----END CERTIFICATE-----.*?");
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    std::smatch match;
    return std::regex_match(text, match, pattern) ? match[1].str() : std::string();
}

std::string reference_first_pem(const std::string& text) {
    static const std::regex pattern(".*?(-----BEGIN CERTIFICATE-----[\\w\\W]*?-----END CERTIFICATE-----).*?");
    std::smatch match;
    return std::regex_search(text, match, pattern) ? match[0].str() : std::string();
}

// Texts glued from the pieces that decide a match: markers with four, five and six dashes,
// line feeds and carriage returns in every place, bodies and titles.
std::vector<std::string> marker_texts(size_t count) {
    const std::vector<std::string> pieces{"-----BEGIN CERTIFICATE-----", "-----BEGIN CERTIFICATE----",
                                          "-----END CERTIFICATE-----",   "-",
                                          "\n",                          "\r",
                                          "QUJD",                        "title ",
                                          "------END CERTIFICATE-----"};
    std::mt19937 random(62);
    std::vector<std::string> texts;
    for (size_t i = 0; i < count; ++i) {
        std::string text;
        const size_t length = random() % 9;
        for (size_t j = 0; j < length; ++j) {
            text += pieces[random() % pieces.size()];
        }
        texts.push_back(text);
    }
    return texts;
}

}  // namespace

TEST(CertificateTextPatterns, BodyAndFirstBlockGiveWhatTheirPatternsMatch) {
    for (const std::string& text : marker_texts(5000)) {
        ASSERT_EQ(support::get_pem_body(text), reference_pem_body(text)) << "text: " << ::testing::PrintToString(text);
        ASSERT_EQ(support::get_first_pem(text), reference_first_pem(text)) << "text: " << ::testing::PrintToString(text);
    }
}

TEST(CertificateTextPatterns, LongTextsEndNormally) {
    // The standard engine's recursion ends the process on texts of this size.
    for (const size_t size : {size_t(100 * 1024), size_t(1024 * 1024)}) {
        const std::string body(size, 'Q');
        const std::string block = "-----BEGIN CERTIFICATE-----\n" + body + "\n-----END CERTIFICATE-----";
        const std::string title(size, 't');
        const struct {
            std::string text;
            std::string body;
            std::string first;
        } cases[] = {
            {block + "\n", body, block},
            {title + "\n" + block + "\r\n", "", block},
            {title + block + "\n" + block, body, title + block},
            {"-----BEGIN CERTIFICATE-----\n" + body + "\n", "", ""},
            {title, "", ""},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(support::get_pem_body(c.text), c.body) << "size " << size;
            EXPECT_EQ(support::get_first_pem(c.text), c.first) << "size " << size;
        }
    }
}
