#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Util {

// Text that came from outside the program (a remote client, a peer) made safe for one log line:
// line breaks, terminal escape sequences and other control characters are written as visible
// escapes, so that such text can neither forge log lines nor drive the terminal of whoever reads
// the log.
class LogText {
public:
    // Control characters (C0, DEL and the C1 range encoded in UTF-8) become "\n", "\r", "\t" or
    // "\xHH"; a backslash becomes "\\" so that an escape in the input cannot pass for one made
    // here. The result is cut to at most `maxBytes` bytes (never inside an escape or a UTF-8
    // sequence), and a cut is marked with "...".
    static std::string Escaped(std::string_view text, std::size_t maxBytes = 512);
};

}  // namespace Util
