#include "qirstream/retrieval/EventStreamParser.h"

#include <gtest/gtest.h>

using qirstream::EventStreamParser;

namespace {

std::vector<std::string> Feed(EventStreamParser& parser, const std::vector<std::string>& pieces)
{
    std::vector<std::string> events;
    for (const auto& piece : pieces) {
        for (auto& event : parser.Append(piece)) {
            events.push_back(event);
        }
    }
    return events;
}

TEST(EventStreamParserTest, CutsEventsByTheirFraming)
{
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<std::string> events;
    } cases[] = {
        {"one event", {"id: 1\ndata: [1]\n\n"}, {"[1]"}},
        {"split inside the data", {"id: 1\ndata: [{\"a\":", "1}]\n\n"}, {"[{\"a\":1}]"}},
        {"split between the two line feeds", {"data: [1]\n", "\n"}, {"[1]"}},
        {"two events in one piece", {"id: 1\ndata: [1]\n\nid: 2\ndata: [2]\n\n"}, {"[1]", "[2]"}},
        {"text that looks like fields inside the data",
            {"id: 1\ndata: [{\"name\":\"Kid: lamp\",\"x\":\"data: id: \"}]\n\nid: 2\ndata: [2]\n\n"},
            {"[{\"name\":\"Kid: lamp\",\"x\":\"data: id: \"}]", "[2]"}},
        {"comments and other fields are read past", {": hi\n\nevent: update\nretry: 5\ndata: [3]\n\n"}, {"[3]"}},
        {"data lines are joined", {"data: [1,\ndata: 2]\n\n"}, {"[1,\n2]"}},
        {"carriage return line ends", {"data: [1]\r\n\r\n", "data: [2]\r", "\r"}, {"[1]", "[2]"}},
        {"carriage return then line feed across pieces", {"data: [1]\r", "\n\r\n"}, {"[1]"}},
        {"an empty piece between carriage return and line feed is one line end",
            {"data: [1]\r", "", "\ndata: [2]\r\n\r\n"}, {"[1]\n[2]"}},
        {"no colon space", {"data:[4]\n\n"}, {"[4]"}},
        {"incomplete event waits", {"data: [5]\n"}, {}},
        {"an id line between data lines is read past", {"data: [1,\nid: 7\ndata: 2]\n\n"}, {"[1,\n2]"}},
        {"an id line between data lines, split around it", {"data: [{\"a\":\n", "id: 8\n", "data: 1}]\n", "\n"},
            {"[{\"a\":\n1}]"}},
        {"an event without its empty line takes the next one in",
            {"id: 1\ndata: junk\ndata: more\n", "id: 2\ndata: [6]\n\n"}, {"junk\nmore\n[6]"}},
        {"an id line before any data ends nothing", {"id: 1\nid: 2\ndata: [7]\n\n"}, {"[7]"}},
        {"line feeds, then a carriage return far behind them",
            {"data: [1]\n\ndata: [2]\n\ndata: [3]\r\n\r\n"}, {"[1]", "[2]", "[3]"}},
        {"carriage returns, then line feeds only", {"data: [1]\r\rdata: [2]\n\ndata: [3]\n\n"}, {"[1]", "[2]", "[3]"}},
        {"each line its own end", {"data: [1,\rdata: 2,\ndata: 3]\r\n\n"}, {"[1,\n2,\n3]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventStreamParser parser;
        EXPECT_EQ(Feed(parser, c.pieces), c.events);
        EXPECT_FALSE(parser.Overflowed());
    }
}

TEST(EventStreamParserTest, HeldTextIsBounded)
{
    EventStreamParser parser(64);
    EXPECT_TRUE(parser.Append("data: [\"" + std::string(100, 'x')).empty());
    EXPECT_TRUE(parser.Overflowed());
    EXPECT_EQ(parser.Pending(), 0u);

    parser.Clear();
    EXPECT_FALSE(parser.Overflowed());
    EXPECT_EQ(parser.Append("data: [1]\n\n"), std::vector<std::string>{"[1]"});
}

TEST(EventStreamParserTest, ClearDropsAPartialEvent)
{
    EventStreamParser parser;
    parser.Append("data: [{\"half\":");
    parser.Clear();
    EXPECT_EQ(parser.Append("data: [2]\n\n"), std::vector<std::string>{"[2]"});
}

} // namespace
