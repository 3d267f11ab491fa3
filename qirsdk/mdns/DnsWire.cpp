#include "qirsdk/mdns/DnsWire.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstdio>

namespace qirsdk::dns {

namespace {

constexpr int max_compression_jumps = 32;

class Reader {
public:
    explicit Reader(const std::string& packet) : packet(packet) {}

    bool u8(std::uint8_t& value) {
        if (offset + 1 > packet.size())
            return false;
        value = static_cast<std::uint8_t>(packet[offset++]);
        return true;
    }
    bool u16(std::uint16_t& value) {
        std::uint8_t high = 0, low = 0;
        if (!u8(high) || !u8(low))
            return false;
        value = static_cast<std::uint16_t>((high << 8) | low);
        return true;
    }
    bool u32(std::uint32_t& value) {
        std::uint16_t high = 0, low = 0;
        if (!u16(high) || !u16(low))
            return false;
        value = (static_cast<std::uint32_t>(high) << 16) | low;
        return true;
    }
    bool bytes(std::size_t count, std::string& out) {
        if (offset + count > packet.size())
            return false;
        out = packet.substr(offset, count);
        offset += count;
        return true;
    }
    // A name at the current offset, following compression pointers anywhere in the packet.
    bool name(Name& out) { return name_at(offset, out, true); }
    bool name_at(std::size_t& position, Name& out, bool advance) const {
        out.clear();
        std::size_t cursor = position;
        std::size_t total = 0;
        int jumps = 0;
        bool jumped = false;
        for (;;) {
            if (cursor >= packet.size())
                return false;
            const auto length = static_cast<std::uint8_t>(packet[cursor]);
            if ((length & 0xC0) == 0xC0) {
                if (cursor + 1 >= packet.size() || ++jumps > max_compression_jumps)
                    return false;
                const std::size_t target = ((length & 0x3F) << 8) | static_cast<std::uint8_t>(packet[cursor + 1]);
                if (!jumped && advance)
                    position = cursor + 2;
                jumped = true;
                cursor = target;
                continue;
            }
            if ((length & 0xC0) != 0)
                return false;
            if (length == 0) {
                if (!jumped && advance)
                    position = cursor + 1;
                return true;
            }
            if (cursor + 1 + length > packet.size())
                return false;
            total += length + 1;
            if (total > max_name_length)
                return false;
            out.push_back(packet.substr(cursor + 1, length));
            cursor += 1 + length;
        }
    }
    std::size_t position() const { return offset; }
    void seek(std::size_t value) { offset = value; }

private:
    const std::string& packet;
    std::size_t offset = 0;
};

void put_u16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value & 0xFF));
}

void put_u32(std::string& out, std::uint32_t value) {
    put_u16(out, static_cast<std::uint16_t>(value >> 16));
    put_u16(out, static_cast<std::uint16_t>(value & 0xFFFF));
}

void put_record(std::string& out, const Record& record) {
    out += encode_name(record.name);
    put_u16(out, record.type);
    put_u16(out, record.rrclass);
    put_u32(out, record.ttl);
    put_u16(out, static_cast<std::uint16_t>(record.rdata.size()));
    out += record.rdata;
}

std::string header(std::uint16_t flags, std::size_t questions, std::size_t answers, std::size_t additional) {
    std::string out;
    put_u16(out, 0);
    put_u16(out, flags);
    put_u16(out, static_cast<std::uint16_t>(questions));
    put_u16(out, static_cast<std::uint16_t>(answers));
    put_u16(out, 0);
    put_u16(out, static_cast<std::uint16_t>(additional));
    return out;
}

}  // namespace

std::optional<Name> parse_presentation(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    Name name;
    if (text == ".")
        return name;
    Label label;
    std::size_t total = 0;
    auto finish_label = [&]() {
        if (label.empty() || label.size() > max_label_length)
            return false;
        total += label.size() + 1;
        name.push_back(label);
        label.clear();
        return total <= max_name_length;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            if (i + 1 >= text.size())
                return std::nullopt;
            if (std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
                int value = 0;
                for (std::size_t k = 1; k <= 3; ++k) {
                    if (i + k >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i + k])))
                        return std::nullopt;
                    value = value * 10 + (text[i + k] - '0');
                }
                if (value > 255)
                    return std::nullopt;
                label.push_back(static_cast<char>(value));
                i += 3;
            } else {
                label.push_back(text[++i]);
            }
        } else if (c == '.') {
            if (!finish_label())
                return std::nullopt;
        } else {
            label.push_back(c);
        }
    }
    if (!label.empty() && !finish_label())
        return std::nullopt;
    if (name.empty())
        return std::nullopt;
    return name;
}

std::string to_presentation(const Name& name) {
    std::string text;
    for (const auto& label : name) {
        for (const char c : label) {
            const auto byte = static_cast<unsigned char>(c);
            if (c == '.' || c == '\\') {
                text += '\\';
                text += c;
            } else if (byte <= 0x20) {
                char escaped[5];
                std::snprintf(escaped, sizeof(escaped), "\\%03u", byte);
                text += escaped;
            } else {
                text += c;
            }
        }
        text += '.';
    }
    return text.empty() ? "." : text;
}

std::string key_of(const Name& name) {
    std::string text = to_presentation(name);
    for (auto& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::optional<Message> parse_message(const std::string& packet) {
    Reader reader(packet);
    Message message;
    std::uint16_t flags = 0, questions = 0, answers = 0, authority = 0, additional = 0;
    if (!reader.u16(message.id) || !reader.u16(flags) || !reader.u16(questions) || !reader.u16(answers) ||
        !reader.u16(authority) || !reader.u16(additional)) {
        return std::nullopt;
    }
    message.is_response = (flags & 0x8000) != 0;
    for (std::uint16_t i = 0; i < questions; ++i) {
        Name ignored;
        std::uint16_t type = 0, rrclass = 0;
        if (!reader.name(ignored) || !reader.u16(type) || !reader.u16(rrclass))
            return message;
    }
    const std::size_t record_count = std::size_t(answers) + authority + additional;
    for (std::size_t i = 0; i < record_count && message.records.size() < max_records_per_packet; ++i) {
        Record record;
        std::uint16_t length = 0;
        if (!reader.name(record.name) || !reader.u16(record.type) || !reader.u16(record.rrclass) ||
            !reader.u32(record.ttl) || !reader.u16(length)) {
            break;
        }
        record.rrclass &= static_cast<std::uint16_t>(~class_top_bit);
        const std::size_t data_start = reader.position();
        if (!reader.bytes(length, record.rdata))
            break;
        bool good = true;
        std::size_t position = data_start;
        if (record.type == type_ptr) {
            good = reader.name_at(position, record.target, true) && position <= data_start + length;
        } else if (record.type == type_srv) {
            if (length < 7) {
                good = false;
            } else {
                record.port = static_cast<std::uint16_t>((static_cast<std::uint8_t>(record.rdata[4]) << 8) |
                                                         static_cast<std::uint8_t>(record.rdata[5]));
                position = data_start + 6;
                good = reader.name_at(position, record.target, true) && position <= data_start + length;
            }
        }
        if (good)
            message.records.push_back(std::move(record));
    }
    return message;
}

std::string encode_name(const Name& name) {
    std::string out;
    for (const auto& label : name) {
        out.push_back(static_cast<char>(label.size()));
        out += label;
    }
    out.push_back('\0');
    return out;
}

std::string build_query(const std::vector<Question>& questions) {
    std::string out = header(0, questions.size(), 0, 0);
    for (const auto& question : questions) {
        out += encode_name(question.name);
        put_u16(out, question.type);
        put_u16(out, static_cast<std::uint16_t>(class_in | (question.unicast_response ? class_top_bit : 0)));
    }
    return out;
}

std::string build_response(const std::vector<Record>& answers, const std::vector<Record>& additional) {
    std::string out = header(0x8400, 0, answers.size(), additional.size());
    for (const auto& record : answers)
        put_record(out, record);
    for (const auto& record : additional)
        put_record(out, record);
    return out;
}

void expand_rdata(Record& record) {
    if (record.type == type_ptr) {
        record.rdata = encode_name(record.target);
    } else if (record.type == type_srv) {
        record.rdata = record.rdata.substr(0, 6) + encode_name(record.target);
    }
}

std::string srv_rdata(std::uint16_t port, const Name& target) {
    std::string out;
    put_u16(out, 0);
    put_u16(out, 0);
    put_u16(out, port);
    out += encode_name(target);
    return out;
}

std::string a_rdata(const std::string& dotted_ipv4) {
    in_addr address{};
    if (::inet_pton(AF_INET, dotted_ipv4.c_str(), &address) != 1)
        return {};
    return std::string(reinterpret_cast<const char*>(&address), 4);
}

}  // namespace qirsdk::dns
