#include "qirstream/bridge/Authenticator.h"
#include "qirstream/bridge/BridgeHttpClient.h"
#include "qirstream/bridge/BridgeSearcher.h"
#include "qirstream/bridge/IBridgeStorageAccessor.h"
#include "qirstream/flow/ConnectionFlowFactory.h"
#include "qirstream/flow/MessageDispatcher.h"
#include "qirstream/model/BridgeSettings.h"
#include "qirstream/retrieval/BridgeConfigRetriever.h"
#include "qirstream/retrieval/ConfigRetriever.h"

#include <gtest/gtest.h>

namespace qirstream {
namespace {

class UnusedStorage : public IBridgeStorageAccessor {
public:
    void Load(LoadCallback) override {}
    void Save(std::shared_ptr<QirStreamData>, SaveCallback) override {}
};

class ConnectionFlowFactoryTest : public ::testing::Test {
protected:
    std::shared_ptr<BridgeSettings> settings = std::make_shared<BridgeSettings>();
    std::shared_ptr<IBridgeHttpClient> httpClient = std::make_shared<BridgeHttpClient>(nullptr);
    std::shared_ptr<IMessageDispatcher> dispatcher = std::make_shared<MessageDispatcher>();
    std::shared_ptr<IBridgeStorageAccessor> storage = std::make_shared<UnusedStorage>();
    ConnectionFlowFactory factory{settings, httpClient, dispatcher, storage};
};

TEST_F(ConnectionFlowFactoryTest, MakesANewSearcherAndAuthenticatorOnEveryCall) {
    const auto firstSearcher = factory.CreateSearcher();
    const auto secondSearcher = factory.CreateSearcher();
    ASSERT_TRUE(std::dynamic_pointer_cast<BridgeSearcher>(firstSearcher));
    EXPECT_NE(firstSearcher, secondSearcher);
    const auto firstAuthenticator = factory.CreateAuthenticator();
    const auto secondAuthenticator = factory.CreateAuthenticator();
    ASSERT_TRUE(std::dynamic_pointer_cast<Authenticator>(firstAuthenticator));
    EXPECT_NE(firstAuthenticator, secondAuthenticator);
}

TEST_F(ConnectionFlowFactoryTest, HandsOutTheSharedDispatcherAndStorage) {
    EXPECT_EQ(factory.GetMessageDispatcher(), dispatcher);
    EXPECT_EQ(factory.GetMessageDispatcher(), dispatcher);
    EXPECT_EQ(factory.GetStorageAccessor(), storage);
}

TEST_F(ConnectionFlowFactoryTest, OnlyAFullRetrievalOfAVornV2BridgeUsesTheResourceRetriever) {
    struct Case {
        std::int32_t type;
        bool vornV2;
        bool override;
        bool resourceRetriever;
    };
    const Case cases[] = {
        {1, true, false, true},
        {1, true, true, true},
        {1, false, false, false},
        {0, true, true, false},
        {0, false, false, false},
    };
    for (const auto& c : cases) {
        const auto retriever = factory.CreateConfigRetriever(c.override, c.type, c.vornV2);
        ASSERT_TRUE(retriever);
        EXPECT_EQ(static_cast<bool>(std::dynamic_pointer_cast<BridgeConfigRetriever>(retriever)), c.resourceRetriever)
            << "type " << c.type << " v2 " << c.vornV2;
        EXPECT_EQ(static_cast<bool>(std::dynamic_pointer_cast<ConfigRetriever>(retriever)), !c.resourceRetriever)
            << "type " << c.type << " v2 " << c.vornV2;
        // Both kinds hand out shared references to themselves, so they must be owned from the start.
        EXPECT_EQ(retriever.use_count(), 1);
    }
}

TEST_F(ConnectionFlowFactoryTest, KeepsNothingThatItCreated) {
    std::weak_ptr<IBridgeSearcher> searcher = factory.CreateSearcher();
    std::weak_ptr<IConfigRetriever> retriever = factory.CreateConfigRetriever(false, 1, true);
    EXPECT_TRUE(searcher.expired());
    EXPECT_TRUE(retriever.expired());
}

}  // namespace
}  // namespace qirstream
