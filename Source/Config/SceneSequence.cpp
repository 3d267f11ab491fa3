#include "Source/Config/SceneSequence.h"

namespace Corvane::Config {

SceneSequence::SceneSequence(const std::string& entertainmentGroupId, const Core::Config::Field& sequence) {
    AddScalar<std::string>("EntertainmentGroupId", entertainmentGroupId);
    AddClone("Sequence", sequence);
}

}  // namespace Corvane::Config
