#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qirsdk {

// The parts of the DNS wire format (RFC 1035, RFC 6762) that multicast-DNS browsing needs:
// names with compression, questions, and the PTR, SRV, TXT and A records of answers. Parsing is
// bounded: a malformed packet, a compression loop or an over-long name ends the parse.
namespace dns {

constexpr std::uint16_t type_a = 1;
constexpr std::uint16_t type_ptr = 12;
constexpr std::uint16_t type_txt = 16;
constexpr std::uint16_t type_srv = 33;
constexpr std::uint16_t type_any = 255;
constexpr std::uint16_t class_in = 1;
// Top bit of the class: "unicast response wanted" in questions, "cache flush" in answers.
constexpr std::uint16_t class_top_bit = 0x8000;

constexpr std::size_t max_name_length = 255;
constexpr std::size_t max_label_length = 63;
// Records read from one packet; the rest is ignored.
constexpr std::size_t max_records_per_packet = 64;

using Label = std::string;  // raw bytes of one label
using Name = std::vector<Label>;

// Dotted presentation text (RFC 1035 section 5.1 escapes: "\." "\\" "\DDD") to labels; empty
// when malformed, over-long or empty. A trailing dot is optional; "." alone is the root.
std::optional<Name> parse_presentation(const std::string& text);
// Labels to dotted presentation text with a trailing dot; "\." and "\\" inside labels, "\DDD"
// for a byte at or below the space character.
std::string to_presentation(const Name& name);
// Lower-case presentation text, for comparing names (DNS names are case-insensitive in ASCII).
std::string key_of(const Name& name);

struct Record {
    Name name;
    std::uint16_t type = 0;
    std::uint16_t rrclass = 0;  // without the cache-flush bit
    std::uint32_t ttl = 0;
    std::string rdata;       // raw record data as received
    Name target;             // PTR and SRV: the name the record points to
    std::uint16_t port = 0;  // SRV: host byte order
};

struct Message {
    std::uint16_t id = 0;
    bool is_response = false;
    std::vector<Record> records;  // answers, then authority, then additional records
};

// Parses a received packet; nothing when the header or a record is malformed before any record
// could be read. Records after a malformed one are dropped.
std::optional<Message> parse_message(const std::string& packet);

struct Question {
    Name name;
    std::uint16_t type = 0;
    bool unicast_response = false;
};

// A query packet (id 0, no flags) asking the questions.
std::string build_query(const std::vector<Question>& questions);
// A response packet (authoritative answer) with the records as answers and the extras as
// additional records. Names are written without compression.
std::string build_response(const std::vector<Record>& answers, const std::vector<Record>& additional);

// PTR and SRV data may use compression pointers into their packet: this writes the target name
// out in full, so the data stands on its own.
void expand_rdata(Record& record);

// The record data of a PTR, SRV or A record made from its fields.
std::string encode_name(const Name& name);
std::string srv_rdata(std::uint16_t port, const Name& target);
std::string a_rdata(const std::string& dotted_ipv4);

}  // namespace dns

}  // namespace qirsdk
