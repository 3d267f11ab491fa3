// The version 1 configuration reader over any answer, as the public configuration and as the
// whole data store; the bridge record it fills must still write and read back.
#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeSettings.h"
#include "qirstream/retrieval/V1ConfigParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    for (const int configurationType : {0, 1}) {
        for (const bool activationOverride : {false, true}) {
            auto settings = std::make_shared<qirstream::BridgeSettings>();
            qirstream::Bridge bridge("", "127.0.0.1", true, settings);
            qirstream::V1ConfigParser parser(activationOverride);
            parser.ProcessConfigResponse(body, configurationType, bridge);
            qirstream::Bridge copy(settings);
            if (!copy.DeserializeFromString(bridge.SerializeToString())) {
                std::abort();
            }
        }
    }
    return 0;
}
