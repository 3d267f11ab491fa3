#include "Source/Platform/Installation.h"

#include "Source/Platform/TextConversions.h"

#include "support/threads/Thread.h"

#include <regex>

namespace Util {

std::wstring GetAppVersion() {
    return MakeAppVersionText(CORVANE_APP_VERSION);
}

std::wstring MakeAppVersionText(const std::string& versionText) {
    static const std::regex lowerCaseRun("[a-z]+");
    return ToWide(std::regex_replace(versionText, lowerCaseRun, "."));
}

void SetThreadName(void* /*threadHandle*/, const char* name) {
    support::Thread::set_current_thread_name(name == nullptr ? "" : name);
}

}  // namespace Util
