// The event stream: the bytes arrive cut into pieces at places the input chooses (its first
// byte seeds the cuts), every completed event's data is read as JSON and applied to the
// version 2 resource handlers, as the retriever does.
#include "V2Handlers.h"

#include "qirstream/retrieval/EventStreamParser.h"
#include "support/json/JSONReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    unsigned seed = data[0];
    const std::string stream(reinterpret_cast<const char*>(data) + 1, size - 1);
    qirstream::EventStreamParser parser(64 * 1024);
    corvane::fuzz::V2Handlers handlers(false);
    std::size_t position = 0;
    while (position <= stream.size()) {
        seed = seed * 1103515245u + 12345u;
        // Empty pieces included: they must not change how line ends are read.
        const std::size_t length = std::min<std::size_t>((seed >> 16) % 64, stream.size() - position);
        for (const std::string& event : parser.Append(stream.substr(position, length))) {
            const support::JSONParseResult parsed = support::JSONReader::parse(event);
            if (parsed.ok && parsed.node.is_array()) {
                handlers.ApplyEvents(parsed.node);
            }
        }
        if (position == stream.size()) {
            break;
        }
        position += length;
    }
    if (parser.Pending() > 64 * 1024) {
        std::abort();
    }
    handlers.CheckBridgeRoundTrip();
    return 0;
}
