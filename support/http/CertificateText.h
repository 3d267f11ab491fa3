#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <mbedtls/x509_crt.h>

namespace support {

// PEM text of one certificate given as DER: the BEGIN line, the whole Base64 text on one line,
// the END line, each ending in a line feed.
std::string der_to_pem(const unsigned char* der, size_t length);

// The Base64 body of the first certificate in the text, or an empty text.
std::string get_pem_body(const std::string& text);

// The first PEM block of the text (BEGIN through END marker), or an empty text.
std::string get_first_pem(const std::string& text);

// Every certificate block of a PEM text (BEGIN through END marker, in order), each ending in a
// line feed; a block without its END marker is left out.
std::vector<std::string> pem_certificate_blocks(const std::string& text);

// True when a certificate parses from each text and the first ones are the same certificate.
bool certificates_equal(const std::string& first, const std::string& second);

// True when one of the certificate's subject common names is exactly the name (case-sensitive,
// no wildcards; subject alternative names are not consulted).
bool certificate_has_common_name(const mbedtls_x509_crt* certificate, const std::string& name);

}  // namespace support
