#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../log/LogRecorder.h"
#include "support/helpers/AES256.h"
#include "support/helpers/Base64.h"
#include "support/helpers/Digest.h"

namespace support {
namespace {

using ::testing::SizeIs;

std::string from_hex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

const std::string fips_key = from_hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const std::string sp800_key = from_hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");

// Every error line the helpers write, as the file slot receives it.
class CipherLog : public ::testing::Test {
protected:
    std::vector<std::string> error_lines() const {
        std::vector<std::string> messages;
        for (const auto& line : recorder_.file_lines()) {
            EXPECT_EQ(line.level, log::LogLevel::Error);
            EXPECT_EQ(line.component_bit, log::component_mask_bit(log::Component::Support));
            messages.push_back(line.message);
        }
        return messages;
    }

    log::testing::LogRecorder recorder_;
};

TEST_F(CipherLog, Aes256KnownAnswers) {
    // FIPS-197 appendix C.3: one block, no padding.
    EXPECT_EQ(AES256::encrypt(fips_key, from_hex("00112233445566778899aabbccddeeff")),
              from_hex("00" "8ea2b7ca516745bfeafc49904b496089"));
    // SP 800-38A F.1.5 (ECB-AES256), four blocks each enciphered on its own.
    const std::string plaintext = from_hex(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const std::string framed = from_hex(
        "00f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"
        "b6ed21b99ca6f4f9f153e7b1beafed1d23304b7a39f9f3ff067d8d8f9e24ecc7");
    EXPECT_EQ(AES256::encrypt(sp800_key, plaintext), framed);
    EXPECT_EQ(AES256::decrypt(sp800_key, framed), plaintext);
    EXPECT_TRUE(error_lines().empty());
}

TEST_F(CipherLog, Aes256PadsWithZerosAndRecordsThePadCount) {
    EXPECT_EQ(AES256::encrypt(fips_key, ""), std::string(1, '\0'));
    EXPECT_EQ(AES256::decrypt(fips_key, std::string(1, '\0')), "");

    const std::string one = AES256::encrypt(fips_key, "x");
    ASSERT_EQ(one.size(), 17u);
    EXPECT_EQ(one[0], '\x0f');
    // The block is "x" followed by fifteen zero bytes.
    EXPECT_EQ(one.substr(1), AES256::encrypt(fips_key, "x" + std::string(15, '\0')).substr(1));

    const std::string sixteen = AES256::encrypt(fips_key, std::string(16, 'a'));
    ASSERT_EQ(sixteen.size(), 17u);
    EXPECT_EQ(sixteen[0], '\0');
    const std::string seventeen = AES256::encrypt(fips_key, std::string(17, 'a'));
    ASSERT_EQ(seventeen.size(), 33u);
    EXPECT_EQ(seventeen[0], '\x0f');
    EXPECT_TRUE(error_lines().empty());
}

TEST_F(CipherLog, Aes256RoundTripsEveryLength) {
    for (std::size_t length = 0; length <= 70; ++length) {
        std::string plaintext;
        for (std::size_t i = 0; i < length; ++i) {
            plaintext.push_back(static_cast<char>(i % 3 == 0 ? 0 : 0x80 + i));  // zero bytes included
        }
        plaintext += std::string(length % 4, '\0');  // trailing zeros are kept by the pad count
        const std::string framed = AES256::encrypt(sp800_key, plaintext);
        EXPECT_EQ(framed.size() % 16, 1u);
        EXPECT_EQ(AES256::decrypt(sp800_key, framed), plaintext) << length;
    }
    EXPECT_TRUE(error_lines().empty());
}

TEST_F(CipherLog, Aes256RejectsBadKeysFirst) {
    for (std::size_t size : {0u, 31u, 33u}) {
        const std::string key(size, 'k');
        EXPECT_EQ(AES256::encrypt(key, "data"), "");
        EXPECT_EQ(AES256::decrypt(key, "bad length and bad key"), "");
    }
    const std::vector<std::string> expected = {
        "AES256::encrypt - invalid key size", "AES256::decrypt - invalid key size",
        "AES256::encrypt - invalid key size", "AES256::decrypt - invalid key size",
        "AES256::encrypt - invalid key size", "AES256::decrypt - invalid key size",
    };
    EXPECT_EQ(error_lines(), expected);
}

TEST_F(CipherLog, Aes256DecryptChecksLengthThenPadding) {
    const std::string length_error = "AES256::decrypt - cyphertext legth not a multiple of the block size";
    const std::string padding_error = "AES256::decrypt - invalid padding";
    struct Case {
        std::string input;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"", length_error},
        {std::string(16, 'a'), length_error},
        {std::string(32, 'a'), length_error},
        {std::string(18, '\0'), length_error},
        {std::string(1, '\x01'), padding_error},
        {std::string(1, '\x10') + std::string(16, 'a'), padding_error},
        {std::string(1, '\xff') + std::string(16, 'a'), padding_error},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        EXPECT_EQ(AES256::decrypt(fips_key, c.input), "");
        expected.push_back(c.error);
    }
    EXPECT_EQ(error_lines(), expected);

    EXPECT_THAT(AES256::decrypt(fips_key, std::string(1, '\x0f') + std::string(16, 'a')), SizeIs(1));
}

TEST_F(CipherLog, Aes256WrongKeyGivesBytesOfTheRightLengthSilently) {
    const std::string framed = AES256::encrypt(fips_key, "twenty bytes of txt");
    const std::string other_key(32, 'o');
    EXPECT_EQ(AES256::decrypt(other_key, framed).size(), 19u);
    EXPECT_TRUE(error_lines().empty());
}

TEST(Base64, Rfc4648Vectors) {
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", "\n"},          {"f", "Zg==\n"},         {"fo", "Zm8=\n"},        {"foo", "Zm9v\n"},
        {"foob", "Zm9vYg==\n"}, {"fooba", "Zm9vYmE=\n"}, {"foobar", "Zm9vYmFy\n"},
    };
    for (const auto& [data, text] : vectors) {
        EXPECT_EQ(Base64::encode(data), text);
        EXPECT_EQ(Base64::decode(text), data);
        EXPECT_EQ(Base64::decode(text.substr(0, text.size() - 1)), data);
    }
}

TEST(Base64, LongInputIsOneLine) {
    std::string data;
    for (int i = 0; i < 3000; ++i) {
        data.push_back(static_cast<char>(i));
    }
    const std::string text = Base64::encode(data);
    EXPECT_EQ(text.size(), 4000u + 1);
    EXPECT_EQ(text.find('\n'), text.size() - 1);
    EXPECT_EQ(Base64::decode(text), data);
}

TEST(Base64, DecodeRejectsInvalidText) {
    for (const char* text : {"Zm9v!", "Zm9", "Z===", "Zm=v", "\xff\xfe"}) {
        EXPECT_EQ(Base64::decode(text), "") << text;
    }
    EXPECT_EQ(Base64::decode("Zm9v\r\nYmFy\n"), "foobar");
}

TEST(Hex, EveryByteIsUnsigned) {
    EXPECT_EQ(to_hex(std::string("\x00\x7f\x80\xff", 4)), "007f80ff");
    EXPECT_EQ(to_hex(""), "");
    EXPECT_EQ(to_hex("\x0a\xb1"), "0ab1");
}

TEST(Digest, Sha256KnownAnswers) {
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& [data, digest] : vectors) {
        EXPECT_EQ(sha256(data, true), digest);
        const std::string raw = sha256(data, false);
        EXPECT_EQ(raw.size(), 32u);
        EXPECT_EQ(to_hex(raw), digest);
    }
}

TEST(Digest, Md5KnownAnswers) {
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [data, digest] : vectors) {
        EXPECT_EQ(md5(data, true), digest);
        EXPECT_EQ(md5(data, false).size(), 16u);
        EXPECT_EQ(to_hex(md5(data, false)), digest);
    }
}

TEST(Digest, EmbeddedZeroBytesCount) {
    const std::string with_zero("a\0b", 3);
    EXPECT_NE(sha256(with_zero, true), sha256("a", true));
    EXPECT_NE(md5(with_zero, true), md5("a", true));
    EXPECT_EQ(Base64::decode(Base64::encode(with_zero)), with_zero);
    EXPECT_EQ(to_hex(with_zero), "610062");
}

TEST(Digest, Sha256IsAValidAesKey) {
    const std::string key = sha256("storage key text", false);
    const std::string framed = AES256::encrypt(key, "bridges");
    EXPECT_EQ(AES256::decrypt(key, framed), "bridges");
}

}  // namespace
}  // namespace support
