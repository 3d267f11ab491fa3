#include "qirstream/transport/ProtocolSerializer.h"

#include "StreamTestBridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace qirstream::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Hex(const std::string& text)
{
    Bytes bytes;
    std::istringstream in(text);
    std::string pair;
    while (in >> pair) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
    }
    return bytes;
}

Bytes Ascii(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

std::shared_ptr<StreamOptions> Options(bool vornV2, std::shared_ptr<Group> group, std::int32_t colorSpace = 0)
{
    auto options = std::make_shared<StreamOptions>();
    options->isVornV2 = vornV2;
    options->group = std::move(group);
    options->colorSpace = colorSpace;
    return options;
}

TEST(ProtocolSerializer, Version1MessageHasTheExactLayout)
{
    auto group = MakeGroup("7", {});
    group->GetLights()->push_back(MakeLight("5", Color(1.0, 0.5, 0.0)));
    group->GetLights()->push_back(MakeLight("99", Color(0.2, 0.0, 1.0)));
    group->GetLights()->push_back(MakeLight("356", Color(1.5, -0.2, std::nan(""))));

    const Bytes message = ProtocolSerializer(Options(false, group)).Serialize(7);

    const Bytes expected = Hex(
        "51 69 72 53 74 72 65 61 6D 01 00 07 00 00 00 00"
        " 00 00 05 FF FF 7F FF 00 00"
        " 00 00 63 33 33 00 00 FF FF"
        " 01 01 00 FF FF 00 00 00 00");
    EXPECT_EQ(message, expected);
    EXPECT_EQ(message.size(), 43u);
}

TEST(ProtocolSerializer, Version2MessageHasTheExactLayout)
{
    auto group = MakeGroup(V2GroupId, {});
    group->GetLights()->push_back(MakeLight("0", Color(1.0, 1.0, 1.0)));
    group->GetLights()->push_back(MakeLight("258", Color(0.5, 0.2, 0.0)));
    group->GetLights()->push_back(MakeLight("3", Color(0.0, 0.0, 0.5)));

    const Bytes message = ProtocolSerializer(Options(true, group, 257)).Serialize(255);

    const Bytes expected = Concat({
        Hex("51 69 72 53 74 72 65 61 6D 02 00 FF 00 00 01 00"),
        Ascii(V2GroupId),
        Hex("00 FF FF FF FF FF FF"
            " 02 7F FF 33 33 00 00"
            " 03 00 00 00 00 7F FF"),
    });
    EXPECT_EQ(message, expected);
    EXPECT_EQ(message.size(), 73u);
}

TEST(ProtocolSerializer, Version1DeviceTypeAndIdFollowTheHundredBoundary)
{
    const struct {
        std::string id;
        Bytes address;
    } cases[] = {
        {"0", Hex("00 00 00")},   {"99", Hex("00 00 63")},   {"100", Hex("01 00 00")},
        {"101", Hex("01 00 01")}, {"356", Hex("01 01 00")},  {"12abc", Hex("00 00 0C")},
        {"70000", Hex("01 11 0C")},  // low 16 bits of 70000 are 4464, minus 100
    };
    for (const auto& c : cases) {
        auto group = MakeGroup("7", {c.id});
        const Bytes message = ProtocolSerializer(Options(false, group)).Serialize(0);
        ASSERT_EQ(message.size(), 25u) << c.id;
        EXPECT_EQ(Bytes(message.begin() + 16, message.begin() + 19), c.address) << c.id;
    }
}

TEST(ProtocolSerializer, Version2SendsOnlyTheLowByteOfTheChannel)
{
    auto group = MakeGroup("g", {"0", "258", "255"});
    const Bytes message = ProtocolSerializer(Options(true, group)).Serialize(0);
    ASSERT_EQ(message.size(), 16u + 1u + 3u * 7u);
    EXPECT_EQ(message[17], 0x00);
    EXPECT_EQ(message[24], 0x02);
    EXPECT_EQ(message[31], 0xFF);
}

TEST(ProtocolSerializer, ComponentsAreClampedTruncatedAndNaNIsZero)
{
    const struct {
        double value;
        std::uint16_t expected;
    } cases[] = {
        {1.0, 0xFFFF},  {0.5, 0x7FFF},     {0.2, 0x3333},
        {0.0, 0x0000},  {2.5, 0xFFFF},     {-0.1, 0x0000},
        {std::nan(""), 0x0000},  {std::numeric_limits<double>::infinity(), 0xFFFF},
        {-std::numeric_limits<double>::infinity(), 0x0000},
    };
    for (const auto& c : cases) {
        auto group = MakeGroup("7", {});
        group->GetLights()->push_back(MakeLight("1", Color(c.value, c.value, c.value)));
        const Bytes message = ProtocolSerializer(Options(false, group)).Serialize(0);
        ASSERT_EQ(message.size(), 25u);
        for (std::size_t offset : {19u, 21u, 23u}) {
            const auto component = static_cast<std::uint16_t>((message[offset] << 8) | message[offset + 1]);
            EXPECT_EQ(component, c.expected) << c.value << " at " << offset;
        }
    }
}

TEST(ProtocolSerializer, LeavesTheLightsOwnColourUnchanged)
{
    auto group = MakeGroup("7", {});
    auto light = MakeLight("1", Color(1.5, -0.5, 0.25, 3.0));
    group->GetLights()->push_back(light);
    ProtocolSerializer(Options(false, group)).Serialize(0);
    EXPECT_DOUBLE_EQ(light->GetColor().GetR(), 1.5);
    EXPECT_DOUBLE_EQ(light->GetColor().GetG(), -0.5);
    EXPECT_DOUBLE_EQ(light->GetColor().GetAlpha(), 3.0);
}

TEST(ProtocolSerializer, ColourSpaceKeepsItsLowByteAndSequenceIsPassedThrough)
{
    auto group = MakeGroup("7", {});
    EXPECT_EQ(ProtocolSerializer(Options(false, group, 256)).Serialize(0)[14], 0x00);
    EXPECT_EQ(ProtocolSerializer(Options(false, group, 0x1FF)).Serialize(0)[14], 0xFF);
    EXPECT_EQ(ProtocolSerializer(Options(false, group)).Serialize(0xAB)[11], 0xAB);
}

TEST(ProtocolSerializer, EmptyGroupGivesTheHeaderAndForVersion2TheId)
{
    auto group = MakeGroup(V2GroupId, {});
    EXPECT_EQ(ProtocolSerializer(Options(false, group)).Serialize(0).size(), 16u);
    const Bytes v2 = ProtocolSerializer(Options(true, group)).Serialize(0);
    ASSERT_EQ(v2.size(), 52u);
    EXPECT_EQ(Bytes(v2.begin() + 16, v2.end()), Ascii(V2GroupId));
}

// A channel id that is not a decimal number cannot be addressed: its record is left
// out instead of throwing out of the frame or landing on some other channel.
TEST(ProtocolSerializer, ChannelWithoutDecimalIdIsLeftOutWithoutThrowing)
{
    auto group = MakeGroup("7", {"abc", "", "-3", "99999999999999999999999", "4"});
    Bytes message;
    ASSERT_NO_THROW(message = ProtocolSerializer(Options(false, group)).Serialize(0));
    ASSERT_EQ(message.size(), 25u);
    EXPECT_EQ(Bytes(message.begin() + 16, message.begin() + 19), Hex("00 00 04"));
}

// A reused buffer holds exactly the new message, whether the one before was longer or
// shorter, and keeps its storage once it has grown.
TEST(ProtocolSerializer, SerializingIntoAReusedBufferGivesTheSameMessage)
{
    const auto large = MakeGroup(V2GroupId, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    const auto small = MakeGroup("7", {"5"});
    Bytes buffer;
    for (const auto& options : {Options(true, large), Options(false, small), Options(true, large)}) {
        const ProtocolSerializer serializer(options);
        serializer.SerializeInto(buffer, 42);
        EXPECT_EQ(buffer, serializer.Serialize(42));
    }
    const auto* storage = buffer.data();
    ProtocolSerializer(Options(false, small)).SerializeInto(buffer, 1);
    EXPECT_EQ(buffer.data(), storage);
}

}  // namespace
}  // namespace qirstream::test
