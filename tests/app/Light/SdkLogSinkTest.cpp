#include "common/app/LightApiRig.h"
#include "common/app/AppLogSession.h"
#include "Source/Platform/Folders.h"
#include "Source/Platform/Log.h"
#include "support/log/Log.h"

#include <gtest/gtest.h>

namespace Qir {
namespace {

using corvane::test::ScratchFolder;

class SdkLogSinkTest : public ::testing::Test {
protected:
    std::string LogText() const { return ScratchFolder::read(Util::GetLogFilePath()); }

    ScratchFolder logFolder;
    corvane::test::AppLogSession appLog{logFolder.path(), corvane::test::AppLogSession::Output::Shown};
};

TEST_F(SdkLogSinkTest, WarningsReachTheApplicationLogAsTextWithoutKeysAndInfoDoesNot) {
    Qir::test::LightApiRig rig;
    using support::log::Component;
    using support::log::Level;
    support::log::Log::instance << Component::Network << Level::Warning << "100%s done for "
                                << "https://127.0.0.1/api/testuser0123456789abcdefghijkl/lights "
                                << "{\"username\":\"secretsecret\"} qir-application-key: abcdef0123456789"
                                << support::log::endl;
    support::log::Log::instance << Component::Network << Level::Info << "only information" << support::log::endl;
    const std::string text = LogText();
    EXPECT_NE(text.find("100%s done for"), std::string::npos) << text;
    EXPECT_EQ(text.find("testuser0123456789abcdefghijkl"), std::string::npos) << text;
    EXPECT_EQ(text.find("secretsecret"), std::string::npos) << text;
    EXPECT_EQ(text.find("abcdef0123456789"), std::string::npos) << text;
    EXPECT_EQ(text.find("only information"), std::string::npos) << text;
}

}  // namespace
}  // namespace Qir
