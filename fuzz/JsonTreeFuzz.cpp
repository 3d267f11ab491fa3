// The JSON tree: whatever it accepts, it writes as text that it reads back to the same tree, in
// both layouts, and writing that tree again gives the same text.
#include "support/json/JSONReader.h"
#include "support/json/JSONWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const support::JSONParseResult first = support::JSONReader::parse(text);
    if (!first.ok) {
        return 0;
    }
    for (const std::string& written :
        {support::JSONWriter::write(first.node), support::JSONWriter::write_formatted(first.node)}) {
        const support::JSONParseResult again = support::JSONReader::parse(written);
        if (!again.ok || again.node != first.node) {
            std::abort();
        }
    }
    const std::string once = support::JSONWriter::write(first.node);
    if (support::JSONWriter::write(support::JSONReader::parse(once).node) != once) {
        std::abort();
    }
    return 0;
}
