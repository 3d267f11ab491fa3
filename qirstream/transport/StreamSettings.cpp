#include "qirstream/transport/StreamSettings.h"

namespace qirstream {

const char* const UpdateFrequencySetting = "UpdateFrequency";
const char* const StreamingColorSpaceSetting = "StreamingColorSpace";
const char* const StreamingPortSetting = "StreamingPort";

StreamSettings::StreamSettings()
{
    SetUpdateFrequency(50);
    SetStreamingColorSpace(0);
    SetStreamingPort(2100);
}

} // namespace qirstream
