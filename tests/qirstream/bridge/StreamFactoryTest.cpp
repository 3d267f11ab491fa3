#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeSettings.h"
#include "qirstream/bridge/StreamFactory.h"
#include "qirstream/bridge/StreamStarter.h"

#include <gtest/gtest.h>

using namespace qirstream;

namespace {

TEST(StreamFactoryTest, EveryCallGivesANewRestStarter)
{
    StreamFactory factory;
    auto bridge = std::make_shared<Bridge>(std::make_shared<BridgeSettings>());
    const auto first = factory.CreateStreamStarter(bridge);
    const auto second = factory.CreateStreamStarter(bridge);
    ASSERT_NE(std::dynamic_pointer_cast<StreamStarter>(first), nullptr);
    ASSERT_NE(std::dynamic_pointer_cast<StreamStarter>(second), nullptr);
    EXPECT_NE(first, second);
}

}  // namespace
