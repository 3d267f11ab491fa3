#include "Source/Config/Shortcut.h"

namespace Corvane::Config {

using namespace Core::Config;

Shortcut::Shortcut() : Shortcut("", Keys()) {}

Shortcut::Shortcut(const std::string& name, const Field& keys) {
    AddScalar<std::string>("Name", name, NoModification<std::string>());
    AddClone("Keys", keys);
}

}  // namespace Corvane::Config
