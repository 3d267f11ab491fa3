#include "AppLogSession.h"

#include <gtest/gtest.h>

#include "Source/Platform/Folders.h"
#include "Source/Platform/Log.h"

namespace corvane::test {

AppLogSession::AppLogSession(const std::string& dataFolder, Output output) : capturing(output == Output::Captured) {
    Util::SetAppDataFolderOverride(dataFolder);
    Util::EnableLogging(true);
    if (capturing) {
        testing::internal::CaptureStdout();
    }
}

AppLogSession::~AppLogSession() {
    if (capturing) {
        testing::internal::GetCapturedStdout();
    }
    Util::EnableLogging(false);
    Util::SetAppDataFolderOverride("");
}

}  // namespace corvane::test
