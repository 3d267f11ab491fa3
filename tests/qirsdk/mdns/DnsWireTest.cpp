#include "qirsdk/mdns/DnsWire.h"

#include <gtest/gtest.h>

namespace qirsdk::dns {
namespace {

std::string u16(std::uint16_t value) {
    return std::string{static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
}

std::string response_header(std::uint16_t answers) {
    return u16(0) + u16(0x8400) + u16(0) + u16(answers) + u16(0) + u16(0);
}

TEST(DnsWire, PresentationTextKeepsEscapedDotsBackslashesAndControlBytes) {
    const auto name = parse_presentation("My\\.Bridge\\\\x\\032y._qir._tcp.local.");
    ASSERT_TRUE(name);
    ASSERT_EQ(name->size(), 4u);
    EXPECT_EQ((*name)[0], "My.Bridge\\x y");
    EXPECT_EQ(to_presentation(*name), "My\\.Bridge\\\\x\\032y._qir._tcp.local.");
    EXPECT_EQ(key_of(*name), "my\\.bridge\\\\x\\032y._qir._tcp.local.");
}

TEST(DnsWire, MalformedPresentationTextIsRefused) {
    EXPECT_FALSE(parse_presentation(""));
    EXPECT_FALSE(parse_presentation("a..b"));
    EXPECT_FALSE(parse_presentation("trailing\\"));
    EXPECT_FALSE(parse_presentation("bad\\999escape"));
    EXPECT_FALSE(parse_presentation(std::string(64, 'a') + ".local."));  // label over 63 bytes
    std::string long_name;
    for (int i = 0; i < 5; ++i) long_name += std::string(60, 'a') + ".";
    EXPECT_FALSE(parse_presentation(long_name));  // name over 255 bytes
    EXPECT_TRUE(parse_presentation("local"));     // the final dot is optional
}

TEST(DnsWire, AnswersWithCompressedNamesAreRead) {
    // PTR _qir._tcp.local -> "Bridge" + pointer to the service name; SRV with a compressed target.
    const std::string service = encode_name({"_qir", "_tcp", "local"});
    std::string packet = response_header(2);
    const std::size_t service_offset = packet.size();
    packet += service + u16(type_ptr) + u16(class_in | class_top_bit) + u16(0) + u16(120);
    const std::string ptr_data = std::string("\x06", 1) + "Bridge" + "\xC0" + static_cast<char>(service_offset);
    packet += u16(static_cast<std::uint16_t>(ptr_data.size())) + ptr_data;
    const std::size_t instance_offset = packet.size() - ptr_data.size();
    packet += std::string("\xC0", 1) + static_cast<char>(instance_offset) + u16(type_srv) + u16(class_in) + u16(0) +
              u16(120);
    const std::string srv_data = u16(0) + u16(0) + u16(443) + std::string("\x04host", 5) + "\xC0" +
                                 static_cast<char>(service_offset + 10);  // "local"
    packet += u16(static_cast<std::uint16_t>(srv_data.size())) + srv_data;

    const auto message = parse_message(packet);
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->is_response);
    ASSERT_EQ(message->records.size(), 2u);
    EXPECT_EQ(to_presentation(message->records[0].name), "_qir._tcp.local.");
    EXPECT_EQ(message->records[0].rrclass, class_in);  // the cache-flush bit is not part of the class
    EXPECT_EQ(to_presentation(message->records[0].target), "Bridge._qir._tcp.local.");
    EXPECT_EQ(to_presentation(message->records[1].name), "Bridge._qir._tcp.local.");
    EXPECT_EQ(message->records[1].port, 443);
    EXPECT_EQ(to_presentation(message->records[1].target), "host.local.");
}

TEST(DnsWire, HostilePacketsEndTheParseWithoutReadingPastTheEnd) {
    // A name that points at itself, a record whose data runs past the packet, a truncated header.
    const std::string looping = response_header(1) + "\xC0\x0C" + u16(type_a) + u16(class_in) + u16(0) + u16(120) +
                                u16(4) + "\x0A\x00\x00\x01";
    const auto loop = parse_message(looping);
    ASSERT_TRUE(loop);
    EXPECT_TRUE(loop->records.empty());

    const std::string overrun = response_header(1) + encode_name({"h", "local"}) + u16(type_a) + u16(class_in) +
                                u16(0) + u16(120) + u16(400) + "\x0A\x00";
    const auto over = parse_message(overrun);
    ASSERT_TRUE(over);
    EXPECT_TRUE(over->records.empty());

    EXPECT_FALSE(parse_message(std::string("\x00\x00\x84", 3)));
}

TEST(DnsWire, QueryAsksEachQuestionOnce) {
    const auto packet = build_query({{{"_qir", "_tcp", "local"}, type_ptr, false}, {{"h", "local"}, type_a, true}});
    ASSERT_GE(packet.size(), 12u);
    EXPECT_EQ(packet.substr(4, 2), u16(2));
    const auto service = encode_name({"_qir", "_tcp", "local"});
    EXPECT_EQ(packet.substr(12, service.size()), service);
    EXPECT_EQ(packet.substr(packet.size() - 2), u16(class_in | class_top_bit));
}

}  // namespace
}  // namespace qirsdk::dns
