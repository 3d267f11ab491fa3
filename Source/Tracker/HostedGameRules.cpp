#include "Source/Tracker/HostedGameRules.h"

namespace Corvane {

bool IsMinecraft(const std::wstring& name, const std::wstring& path, const std::wstring& sandboxTarget) {
    if (sandboxTarget.empty() || name.find(L"Minecraft") == std::wstring::npos) {
        return false;
    }
    const std::size_t slash = path.find_last_of(L'/');
    const std::wstring program = slash == std::wstring::npos ? path : path.substr(slash + 1);
    return program == L"java";
}

bool ApplyMinecraftRule(std::wstring& name, std::wstring& path, const std::wstring& sandboxTarget) {
    if (!IsMinecraft(name, path, sandboxTarget)) {
        return false;
    }
    name = L"Minecraft";
    path = L"java";
    return true;
}

}  // namespace Corvane
