#include "qirstream/model/BridgeSettings.h"

namespace qirstream {

const char* const BridgeSettings::SupportedApiVersionMajorKey = "SupportedApiVersionMajor";
const char* const BridgeSettings::SupportedApiVersionMinorKey = "SupportedApiVersionMinor";
const char* const BridgeSettings::SupportedApiVersionBuildKey = "SupportedApiVersionBuild";
const char* const BridgeSettings::SupportedModelKey = "SupportedModel";
const char* const BridgeSettings::SupportedVornV2SwVersionKey = "SupportedVornV2SwVersion";

} // namespace qirstream
