#include "qirstream/bridge/DummyTranslator.h"
#include "qirstream/model/IMessageTranslator.h"
#include "qirstream/model/FeedbackMessage.h"

#include <gtest/gtest.h>

#include <set>

namespace qirstream {
namespace {

using Msg = FeedbackMessage;

// Answers "<key>" so that tests can see where the translated part lands.
class BracketTranslator : public IMessageTranslator {
public:
    std::string Translate(std::string idName) override { return "<" + idName + ">"; }
};

class FeedbackMessageTest : public ::testing::Test {
protected:
    void TearDown() override { Msg::SetTranslator(nullptr); }

    static BridgePtr MakeBridge() { return std::make_shared<Bridge>(std::make_shared<BridgeSettings>()); }

    static BridgeListPtr MakeList(std::size_t count) {
        auto list = std::make_shared<BridgeList>();
        for (std::size_t i = 0; i < count; ++i) {
            list->push_back(MakeBridge());
        }
        return list;
    }

    static GroupPtr MakeGroup(const std::string& name, bool active, const std::string& owner,
        const std::string& ownerName) {
        auto group = std::make_shared<Group>();
        group->SetName(name);
        group->SetActive(active);
        group->SetOwner(owner);
        group->SetOwnerName(ownerName);
        return group;
    }
};

TEST_F(FeedbackMessageTest, UserTypeExactlyForTheElevenUserIds) {
    const std::set<int> userIds = {9, 24, 25, 26, 27, 28, 29, 30, 41, 52, 53};
    for (int code = 0; code <= 54; ++code) {
        const Msg message(Msg::REQUEST_TYPE_INTERNAL, static_cast<Msg::Id>(code), MakeBridge());
        const auto expected = userIds.count(code) ? Msg::FEEDBACK_TYPE_USER : Msg::FEEDBACK_TYPE_INFO;
        EXPECT_EQ(message.GetFeedbackType(), expected) << "id " << code;
    }
}

TEST_F(FeedbackMessageTest, NamesSpellTheEnumerators) {
    struct Case {
        int id;
        int requestType;
        const char* debug;
    };
    const Case cases[] = {
        {0, 1, "REQUEST_TYPE_LOAD_BRIDGE: ID_USERPROCEDURE_STARTED"},
        {4, 2, "REQUEST_TYPE_CONNECT: ID_START_SEARCHING"},
        {9, 3, "REQUEST_TYPE_CONNECT_BACKGROUND: ID_PRESS_PUSH_LINK"},
        {48, 5, "REQUEST_TYPE_SET_MANUAL_BRIDGE: ID_CANNOT_RECONNECT_TOO_MANY_REQUEST"},
        {49, 6, "REQUEST_TYPE_CONNECT_NEW: ID_INVALID_EVENTING_CONNECTION"},
        {52, 11, "REQUEST_TYPE_DEACTIVATE: ID_INTERNAL_ERROR"},
        {53, 1, "REQUEST_TYPE_LOAD_BRIDGE: ID_STORED_BRIDGES_DAMAGED"},
        {54, 0, "REQUEST_TYPE_INTERNAL: UNKOWN"},
        {-1, 12, "Unknown: UNKOWN"},
        {37, -1, "Unknown: ID_USERPROCEDURE_FINISHED"},
    };
    for (const auto& c : cases) {
        const Msg message(static_cast<Msg::RequestType>(c.requestType), static_cast<Msg::Id>(c.id), MakeBridge());
        EXPECT_EQ(message.GetDebugMessage(), c.debug);
    }
}

TEST_F(FeedbackMessageTest, EveryCodeHasItsOwnName) {
    std::set<std::string> names;
    for (int code = 0; code <= 52; ++code) {
        names.insert(Msg::IdName(static_cast<Msg::Id>(code)));
    }
    EXPECT_EQ(names.size(), 53u);
    EXPECT_EQ(names.count("UNKOWN"), 0u);
    std::set<std::string> requestNames;
    for (int code = 0; code <= 11; ++code) {
        requestNames.insert(Msg::RequestTypeName(static_cast<Msg::RequestType>(code)));
    }
    EXPECT_EQ(requestNames.size(), 12u);
    EXPECT_EQ(requestNames.count("Unknown"), 0u);
}

TEST_F(FeedbackMessageTest, PushLinkTextStartsWithTheBridgeCount) {
    struct Case {
        bool translator;
        std::size_t bridges;
        const char* text;
    };
    const Case cases[] = {
        {false, 0, "0 Qir Bridges"},
        {false, 1, "1 Qir Bridge"},
        {false, 2, "2 Qir Bridges"},
        {true, 1, "1 Qir Bridge<ID_PRESS_PUSH_LINK>"},
        {true, 3, "3 Qir Bridges<ID_PRESS_PUSH_LINK>"},
    };
    for (const auto& c : cases) {
        Msg::SetTranslator(c.translator ? std::make_shared<BracketTranslator>() : nullptr);
        const Msg message(Msg::REQUEST_TYPE_CONNECT, Msg::ID_PRESS_PUSH_LINK, MakeBridge(), MakeList(c.bridges));
        EXPECT_EQ(message.GetUserMessage(), c.text) << c.bridges;
    }
}

TEST_F(FeedbackMessageTest, TranslatedPushLinkKeepsTheEnglishCountPrefix) {
    Msg::SetTranslator(std::make_shared<DummyTranslator>("en"));
    const Msg english(Msg::REQUEST_TYPE_CONNECT, Msg::ID_PRESS_PUSH_LINK, MakeBridge(), MakeList(1));
    EXPECT_EQ(english.GetUserMessage(), "1 Qir Bridge found. Press the push-link button on the Qir Bridge.");
    for (const char* language : {"nl", "de"}) {
        Msg::SetTranslator(std::make_shared<DummyTranslator>(language));
        const Msg message(Msg::REQUEST_TYPE_CONNECT, Msg::ID_PRESS_PUSH_LINK, MakeBridge(), MakeList(2));
        const auto text = message.GetUserMessage();
        EXPECT_EQ(text.rfind("2 Qir Bridges", 0), 0u) << text;
        EXPECT_EQ(text.substr(13), DummyTranslator(language).Translate("ID_PRESS_PUSH_LINK"));
    }
}

TEST_F(FeedbackMessageTest, BusyTextNamesTheFirstGroupOfAnotherOwner) {
    Msg::SetTranslator(std::make_shared<BracketTranslator>());
    struct Case {
        std::vector<GroupPtr> groups;
        const char* text;
    };
    const Case cases[] = {
        {{}, "<ID_BRIDGE_BUSY>"},
        {{MakeGroup("Mine", true, "me", "Corvane#Desk")}, "<ID_BRIDGE_BUSY>"},
        {{MakeGroup("Idle", false, "other", "Game#Box")}, "<ID_BRIDGE_BUSY>"},
        {{MakeGroup("Mine", true, "me", "Corvane#Desk"), MakeGroup("TV", true, "other", "Sync#Box"),
             MakeGroup("Hall", true, "third", "Third")},
            "<ID_BRIDGE_BUSY>Sync (Box) - TV."},
    };
    for (const auto& c : cases) {
        auto bridge = MakeBridge();
        bridge->SetAppId("me");
        bridge->SetGroups(std::make_shared<GroupList>(c.groups));
        const Msg message(Msg::REQUEST_TYPE_ACTIVATE, Msg::ID_BRIDGE_BUSY, bridge);
        EXPECT_EQ(message.GetUserMessage(), c.text);
    }
}

TEST_F(FeedbackMessageTest, OtherIdsGiveTheTranslatorsTextAlone) {
    const Msg message(Msg::REQUEST_TYPE_CONNECT, Msg::ID_SELECT_GROUP, MakeBridge(), MakeList(2));
    EXPECT_EQ(message.GetUserMessage(), "");
    Msg::SetTranslator(std::make_shared<BracketTranslator>());
    EXPECT_EQ(message.GetUserMessage(), "<ID_SELECT_GROUP>");
    const Msg unknown(Msg::REQUEST_TYPE_CONNECT, static_cast<Msg::Id>(60), MakeBridge());
    EXPECT_EQ(unknown.GetUserMessage(), "<UNKOWN>");
}

TEST_F(FeedbackMessageTest, CopiesShareBridgeAndListButNewMessagesGetTheirOwnList) {
    const auto bridge = MakeBridge();
    const Msg first(Msg::REQUEST_TYPE_CONNECT, Msg::ID_START_SEARCHING, bridge);
    const Msg second(Msg::REQUEST_TYPE_CONNECT, Msg::ID_START_SEARCHING, bridge);
    ASSERT_TRUE(first.GetBridgeList());
    EXPECT_NE(first.GetBridgeList(), second.GetBridgeList());
    const Msg copy = first;
    EXPECT_EQ(copy.GetBridge(), bridge);
    EXPECT_EQ(copy.GetBridgeList(), first.GetBridgeList());
    const Msg withoutList(Msg::REQUEST_TYPE_INTERNAL, Msg::ID_BRIDGE_DISCONNECTED, bridge, nullptr);
    EXPECT_EQ(withoutList.GetBridgeList(), nullptr);
}

}  // namespace
}  // namespace qirstream
