#include "support/http/CertificateText.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <mbedtls/base64.h>
#include <mbedtls/oid.h>

namespace support {

namespace {

const std::string pem_begin = "-----BEGIN CERTIFICATE-----\n";
const std::string pem_end = "-----END CERTIFICATE-----\n";

std::string base64_line(const unsigned char* data, size_t length) {
    size_t needed = 0;
    mbedtls_base64_encode(nullptr, 0, &needed, data, length);
    std::vector<unsigned char> buffer(needed + 1);
    size_t written = 0;
    mbedtls_base64_encode(buffer.data(), buffer.size(), &written, data, length);
    return std::string(reinterpret_cast<const char*>(buffer.data()), written) + "\n";
}

// Parses every certificate block of a PEM text into the chain (the zero byte is part of PEM
// input for Mbed TLS).
void parse_into(mbedtls_x509_crt& chain, const std::string& text) {
    mbedtls_x509_crt_parse(&chain, reinterpret_cast<const unsigned char*>(text.c_str()), text.size() + 1);
}

}  // namespace

std::string der_to_pem(const unsigned char* der, size_t length) {
    return pem_begin + base64_line(der, length) + pem_end;
}

std::string get_pem_body(const std::string& text) {
    // A linear scan with the results of a full match of
    // ".*?-----BEGIN CERTIFICATE-----?([\w\W]*?)-----END CERTIFICATE-----.*?" on the text without
    // its line feeds ("." does not match a carriage return); a regular expression engine that
    // backtracks recursively overflows the stack on long input.
    static const std::string begin_marker = "-----BEGIN CERTIFICATE----";
    static const std::string end_marker = "-----END CERTIFICATE-----";
    std::string copy = text;
    copy.erase(std::remove(copy.begin(), copy.end(), '\n'), copy.end());
    const std::size_t begin = copy.find(begin_marker);
    const std::size_t first_return = copy.find('\r');
    if (begin == std::string::npos || (first_return != std::string::npos && first_return < begin)) {
        return {};
    }
    // Only what follows the last carriage return may stand after the END marker.
    const std::size_t last_return = copy.rfind('\r');
    const std::size_t earliest_end =
        last_return == std::string::npos || last_return < end_marker.size() ? 0 : last_return + 1 - end_marker.size();
    const std::size_t marker_end = begin + begin_marker.size();
    const bool fifth_dash = marker_end < copy.size() && copy[marker_end] == '-';
    const std::size_t body_start = marker_end + (fifth_dash ? 1 : 0);
    std::size_t end = copy.find(end_marker, std::max(body_start, earliest_end));
    if (end == std::string::npos && fifth_dash && copy.compare(marker_end, end_marker.size(), end_marker) == 0 &&
        marker_end >= earliest_end) {
        // The fifth dash belongs to the END marker: the body is empty.
        end = marker_end;
    }
    if (end == std::string::npos) {
        return {};
    }
    const std::size_t start = std::min(body_start, end);
    return copy.substr(start, end - start);
}

std::string get_first_pem(const std::string& text) {
    // A linear scan with the results of a search for
    // ".*?(-----BEGIN CERTIFICATE-----[\w\W]*?-----END CERTIFICATE-----).*?": the whole match, from
    // the start of the line of the first BEGIN marker ("." crosses no line feed or carriage
    // return) through the first END marker after it.
    static const std::string begin_marker = "-----BEGIN CERTIFICATE-----";
    static const std::string end_marker = "-----END CERTIFICATE-----";
    const std::size_t begin = text.find(begin_marker);
    if (begin == std::string::npos) {
        return {};
    }
    const std::size_t end = text.find(end_marker, begin + begin_marker.size());
    if (end == std::string::npos) {
        return {};
    }
    const std::size_t line_break = begin == 0 ? std::string::npos : text.find_last_of("\r\n", begin - 1);
    const std::size_t start = line_break == std::string::npos ? 0 : line_break + 1;
    return text.substr(start, end + end_marker.size() - start);
}

std::vector<std::string> pem_certificate_blocks(const std::string& text) {
    static const std::string begin_marker = "-----BEGIN CERTIFICATE-----";
    static const std::string end_marker = "-----END CERTIFICATE-----";
    std::vector<std::string> blocks;
    for (std::size_t start = text.find(begin_marker); start != std::string::npos;) {
        const std::size_t end = text.find(end_marker, start);
        if (end == std::string::npos) {
            break;
        }
        blocks.push_back(text.substr(start, end + end_marker.size() - start) + "\n");
        start = text.find(begin_marker, end);
    }
    return blocks;
}

bool certificates_equal(const std::string& first, const std::string& second) {
    mbedtls_x509_crt first_chain;
    mbedtls_x509_crt second_chain;
    mbedtls_x509_crt_init(&first_chain);
    mbedtls_x509_crt_init(&second_chain);
    parse_into(first_chain, first);
    parse_into(second_chain, second);
    bool equal = first_chain.raw.len != 0 && second_chain.raw.len != 0 && first_chain.raw.len == second_chain.raw.len &&
                 std::memcmp(first_chain.raw.p, second_chain.raw.p, first_chain.raw.len) == 0;
    mbedtls_x509_crt_free(&first_chain);
    mbedtls_x509_crt_free(&second_chain);
    return equal;
}

bool certificate_has_common_name(const mbedtls_x509_crt* certificate, const std::string& name) {
    for (const mbedtls_x509_name* entry = &certificate->subject; entry != nullptr; entry = entry->next) {
        if (MBEDTLS_OID_CMP(MBEDTLS_OID_AT_CN, &entry->oid) == 0 && entry->val.len == name.size() &&
            (name.empty() || std::memcmp(entry->val.p, name.data(), name.size()) == 0)) {
            return true;
        }
    }
    return false;
}

}  // namespace support
