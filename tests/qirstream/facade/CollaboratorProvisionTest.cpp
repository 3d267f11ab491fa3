#include "FacadeFakes.h"
#include "qirstream/bridge/BasicGroupLightController.h"
#include "qirstream/bridge/BridgeHttpClient.h"
#include "qirstream/bridge/DummyTranslator.h"
#include "qirstream/facade/CollaboratorFactories.h"
#include "qirstream/flow/ConnectionMonitor.h"
#include "qirstream/flow/MessageDispatcher.h"
#include "qirstream/transport/DtlsConnector.h"
#include "qirstream/transport/UdpConnector.h"
#include "support/execution/ProviderOverride.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qirstream::facade_test {
namespace {

TEST(CollaboratorProvisionTest, DefaultsMakeANewObjectEachTime) {
    auto first = MessageDispatcherFactory::create();
    auto second = MessageDispatcherFactory::create();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(dynamic_cast<MessageDispatcher*>(first.get()), nullptr);
    EXPECT_NE(dynamic_cast<DummyTranslator*>(MessageTranslatorFactory::create("de").get()), nullptr);
    auto client = std::make_shared<FakeHttpClient>();
    EXPECT_NE(dynamic_cast<BasicGroupLightController*>(
                  BasicGroupLightControllerFactory::create(std::make_shared<BridgeHttpClient>(client)).get()),
        nullptr);
}

TEST(CollaboratorProvisionTest, DefaultFunctionIsBuiltOnceAndKept) {
    const auto first = MessageDispatcherFactory::get();
    const auto second = MessageDispatcherFactory::get();
    ASSERT_TRUE(first.target<std::unique_ptr<IMessageDispatcher> (*)()>());
    EXPECT_EQ(*first.target<std::unique_ptr<IMessageDispatcher> (*)()>(), &CreateDefaultMessageDispatcher);
    EXPECT_EQ(*second.target<std::unique_ptr<IMessageDispatcher> (*)()>(), &CreateDefaultMessageDispatcher);
}

TEST(CollaboratorProvisionTest, AnInstalledFunctionWinsUntilReplaced) {
    int calls = 0;
    {
        support::ProviderOverride<MessageTranslatorFactory::Function> override(
            [&calls](std::string language) {
                ++calls;
                return std::make_unique<FakeTranslator>(language);
            });
        auto translator = MessageTranslatorFactory::create("nl");
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(translator->Translate("X"), "nlX");
    }
    auto translator = MessageTranslatorFactory::create("nl");
    EXPECT_EQ(calls, 1);
    EXPECT_NE(dynamic_cast<DummyTranslator*>(translator.get()), nullptr);
}

TEST(CollaboratorProvisionTest, AnEmptyFunctionThrowsAndDoesNotFallBack) {
    support::ProviderOverride<MessageDispatcherFactory::Function> override(nullptr);
    EXPECT_FALSE(MessageDispatcherFactory::get());
    EXPECT_THROW(MessageDispatcherFactory::create(), std::bad_function_call);
}

TEST(CollaboratorProvisionTest, ConnectorFollowsTheStreamingMode) {
    const std::pair<int, bool> cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
    for (const auto& [mode, udp] : cases) {
        SCOPED_TRACE(mode);
        auto config = std::make_shared<Config>("a", "b", "", "en", "US");
        config->SetStreamingMode(mode);
        auto connector = ConnectorFactory::create(config);
        EXPECT_EQ(dynamic_cast<UdpConnector*>(connector.get()) != nullptr, udp);
        EXPECT_EQ(dynamic_cast<DtlsConnector*>(connector.get()) != nullptr, !udp);
    }
}

TEST(CollaboratorProvisionTest, EachDtlsConnectorGetsAnEntropyProviderOfItsOwn) {
    int made = 0;
    support::ProviderOverride<EntropyProviderFactory::Function> override([&made] {
        ++made;
        return std::make_unique<DtlsEntropyProvider>();
    });
    auto config = std::make_shared<Config>("a", "b", "", "en", "US");
    auto first = ConnectorFactory::create(config);
    auto second = ConnectorFactory::create(config);
    EXPECT_EQ(made, 2);
}

TEST(CollaboratorProvisionTest, DefaultMonitorIsAConnectionMonitor) {
    auto settings = std::make_shared<AppSettings>();
    auto monitor = ConnectionMonitorFactory::create(
        std::make_shared<BridgeHttpClient>(std::make_shared<FakeHttpClient>()), settings);
    EXPECT_NE(dynamic_cast<ConnectionMonitor*>(monitor.get()), nullptr);
}

}  // namespace
}  // namespace qirstream::facade_test
