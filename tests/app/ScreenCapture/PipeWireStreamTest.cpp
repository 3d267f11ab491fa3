#include "Source/Graphics/PixelBuffer.h"
#include "Source/ScreenCapture/PipeWireConnection.h"
#include "Source/ScreenCapture/PipeWireStream.h"
#include "tests/common/pipewire/PipeWireTestServer.h"
#include "tests/common/wait/Eventually.h"

#include <gtest/gtest.h>
#include <spa/param/video/raw.h>

#include <chrono>
#include <thread>

using namespace ScreenCapture;
using corvane::test::PipeWireTestServer;
using corvane::test::TestVideoProducer;
using corvane::test::VideoProducerOptions;

namespace {

// 0xRRGGBB of pixel (x, y) of a BGRA or RGBA buffer.
std::uint32_t PixelAt(const Graphics::PixelBuffer& buffer, int x, int y)
{
    const std::uint8_t* p = buffer.Data() + static_cast<std::size_t>(y) * buffer.Stride() + x * 4;
    if (buffer.Format() == Graphics::PixelFormat::RGBA) {
        return (p[0] << 16) | (p[1] << 8) | p[2];
    }
    return (p[2] << 16) | (p[1] << 8) | p[0];
}

class PipeWireStreamTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()) << server.ServerOutput(); }

    std::unique_ptr<PipeWireStream> Consume(const TestVideoProducer& producer)
    {
        auto connection = PipeWireConnection::Open(server.ConnectFd());
        EXPECT_TRUE(connection);
        if (!connection) {
            return nullptr;
        }
        auto stream = std::make_unique<PipeWireStream>(connection, producer.NodeId());
        EXPECT_TRUE(stream->Connect());
        return stream;
    }

    // Waits until the stream has a frame whose pixel (x, y) is `rgb` and answers it (null on timeout).
    std::shared_ptr<Graphics::PixelBuffer> WaitForColour(PipeWireStream& stream, std::uint32_t rgb, int x = 0, int y = 0,
                                                         std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        std::shared_ptr<Graphics::PixelBuffer> frame;
        const bool seen = corvane::test::Eventually(
            [&] {
                frame = stream.TakeNewestFrame();
                return frame && x < frame->Width() && y < frame->Height() && PixelAt(*frame, x, y) == rgb;
            },
            timeout, std::chrono::milliseconds(2));
        return seen ? frame : nullptr;
    }

    PipeWireTestServer server;
};

}  // namespace

// Every format the consumer accepts arrives as the source laid it out, blue first or red first,
// with its colours exact.
TEST_F(PipeWireStreamTest, EveryAcceptedFormatArrivesInItsOwnByteOrder)
{
    const struct {
        std::uint32_t source;
        Graphics::PixelFormat frame;
    } cases[] = {{SPA_VIDEO_FORMAT_BGRA, Graphics::PixelFormat::BGRA},
                 {SPA_VIDEO_FORMAT_BGRx, Graphics::PixelFormat::BGRA},
                 {SPA_VIDEO_FORMAT_RGBA, Graphics::PixelFormat::RGBA},
                 {SPA_VIDEO_FORMAT_RGBx, Graphics::PixelFormat::RGBA}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        VideoProducerOptions options;
        options.format = c.source;
        options.colour = 0x123456;
        auto producer = server.AddProducer(options);
        ASSERT_TRUE(producer);
        producer->SetRectangle(0, 0, 40, 30, 0xC08020);
        auto stream = Consume(*producer);
        ASSERT_TRUE(stream);
        auto frame = WaitForColour(*stream, 0xC08020);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->Width(), 320);
        EXPECT_EQ(frame->Height(), 180);
        EXPECT_EQ(frame->Format(), c.frame);
        EXPECT_EQ(PixelAt(*frame, 39, 29), 0xC08020u);
        EXPECT_EQ(PixelAt(*frame, 40, 29), 0x123456u);
        EXPECT_EQ(PixelAt(*frame, 319, 179), 0x123456u);
        EXPECT_EQ(stream->GetState(), PipeWireStream::State::Streaming);
    }
}

// A 1920 x 1080 source arrives whole, at its size; a zone is a view into the same rows (the
// source's stride), cut with pixel accuracy, also when no newer frame came after the zone changed.
TEST_F(PipeWireStreamTest, CutsTheZoneOutOfTheBufferWithoutCopying)
{
    VideoProducerOptions options;
    options.width = 1920;
    options.height = 1080;
    options.colour = 0x0000FF;
    auto producer = server.AddProducer(options);
    ASSERT_TRUE(producer);
    producer->SetRectangle(0, 0, 960, 540, 0xFF0000);
    auto stream = Consume(*producer);
    ASSERT_TRUE(stream);

    auto frame = WaitForColour(*stream, 0xFF0000);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Width(), 1920);
    EXPECT_EQ(frame->Height(), 1080);
    EXPECT_EQ(PixelAt(*frame, 959, 539), 0xFF0000u);
    EXPECT_EQ(PixelAt(*frame, 960, 539), 0x0000FFu);
    EXPECT_EQ(PixelAt(*frame, 959, 540), 0x0000FFu);

    // A 400 x 300 zone straddling the red quadrant's corner.
    stream->SetZone({760, 340, 1160, 640});
    frame = stream->TakeNewestFrame();
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->Width(), 400);
    ASSERT_EQ(frame->Height(), 300);
    EXPECT_EQ(frame->Stride(), 1920u * 4);
    EXPECT_EQ(PixelAt(*frame, 199, 199), 0xFF0000u);
    EXPECT_EQ(PixelAt(*frame, 200, 199), 0x0000FFu);
    EXPECT_EQ(PixelAt(*frame, 199, 200), 0x0000FFu);

    // A zone reaching beyond the picture keeps to the picture.
    stream->SetZone({1800, 1000, 2500, 1500});
    frame = stream->TakeNewestFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Width(), 120);
    EXPECT_EQ(frame->Height(), 80);
    EXPECT_EQ(PixelAt(*frame, 119, 79), 0x0000FFu);
}

// A slow consumer gets the newest frame, never a backlog; the buffer it holds is left alone.
TEST_F(PipeWireStreamTest, KeepsOnlyTheNewestFrame)
{
    auto producer = server.AddProducer({});
    ASSERT_TRUE(producer);
    auto stream = Consume(*producer);
    ASSERT_TRUE(stream);
    producer->SetColour(0x010203);
    auto held = WaitForColour(*stream, 0x010203);
    ASSERT_TRUE(held);
    PipeWireStream::FrameInfo first;
    stream->TakeNewestFrame(&first);

    producer->SetColour(0xA0B0C0);
    const std::uint64_t sent = producer->FramesSent();
    ASSERT_TRUE(producer->WaitForFrames(sent + 10, std::chrono::seconds(5)));
    // Held across ten frames of another colour: still the old picture.
    EXPECT_EQ(PixelAt(*held, 5, 5), 0x010203u);

    // The newest frame at or after the tenth: one take, however many frames went by.
    const std::int64_t tenth = producer->StampOf(sent + 10);
    PipeWireStream::FrameInfo info;
    std::shared_ptr<Graphics::PixelBuffer> newest;
    corvane::test::Eventually(
        [&] {
            newest = stream->TakeNewestFrame(&info);
            return info.producerTimeNs >= tenth;
        },
        std::chrono::seconds(5), std::chrono::milliseconds(2));
    ASSERT_GE(info.producerTimeNs, tenth);
    EXPECT_EQ(PixelAt(*newest, 5, 5), 0xA0B0C0u);
    EXPECT_GT(info.sequence, first.sequence);
    EXPECT_GE(info.readyTimeNs, info.producerTimeNs);
}

// The source changing its size mid-stream: the consumer follows with the new size, while a frame
// it held from before keeps its picture, also after the stream is gone (the buffers it lived in
// were removed, their memory stays mapped while the frame is held).
TEST_F(PipeWireStreamTest, FollowsAFormatChangeAndHeldFramesOutliveTheirBuffers)
{
    auto producer = server.AddProducer({});
    ASSERT_TRUE(producer);
    auto stream = Consume(*producer);
    ASSERT_TRUE(stream);
    producer->SetColour(0x112233);
    auto old = WaitForColour(*stream, 0x112233);
    ASSERT_TRUE(old);
    EXPECT_GE(stream->BufferCount(), 2);

    producer->ChangeFormat(640, 360, SPA_VIDEO_FORMAT_RGBA);
    producer->SetColour(0x445566);
    // Frames of the old format may still come with the new colour: wait for the new size.
    std::shared_ptr<Graphics::PixelBuffer> frame;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline && (!frame || frame->Width() != 640)) {
        frame = WaitForColour(*stream, 0x445566);
    }
    ASSERT_TRUE(frame);
    int width = 0, height = 0;
    stream->GetVideoSize(width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 360);
    EXPECT_EQ(frame->Width(), 640);
    EXPECT_EQ(frame->Format(), Graphics::PixelFormat::RGBA);
    EXPECT_EQ(PixelAt(*frame, 639, 359), 0x445566u);

    ASSERT_EQ(old->Width(), 320);
    EXPECT_EQ(PixelAt(*old, 0, 0), 0x112233u);
    EXPECT_EQ(PixelAt(*old, 319, 179), 0x112233u);
    stream.reset();
    EXPECT_EQ(PixelAt(*old, 319, 179), 0x112233u);
    EXPECT_EQ(PixelAt(*frame, 639, 359), 0x445566u);
}

// The source going away is a lost source; the server going away is a failed stream.
TEST_F(PipeWireStreamTest, ReportsALostSourceAndABrokenServer)
{
    auto producer = server.AddProducer({});
    ASSERT_TRUE(producer);
    auto stream = Consume(*producer);
    ASSERT_TRUE(stream);
    producer->SetColour(0x00FF00);
    ASSERT_TRUE(WaitForColour(*stream, 0x00FF00));

    producer.reset();
    corvane::test::Eventually([&] { return stream->GetState() == PipeWireStream::State::SourceLost; },
                              std::chrono::seconds(5), std::chrono::milliseconds(2));
    EXPECT_EQ(stream->GetState(), PipeWireStream::State::SourceLost);
    // The last picture stays available.
    auto last = stream->TakeNewestFrame();
    ASSERT_TRUE(last);
    EXPECT_EQ(PixelAt(*last, 0, 0), 0x00FF00u);

    auto second = server.AddProducer({});
    ASSERT_TRUE(second);
    auto other = Consume(*second);
    ASSERT_TRUE(other);
    second->SetColour(0x0000FF);
    ASSERT_TRUE(WaitForColour(*other, 0x0000FF));
    server.KillDaemon();
    corvane::test::Eventually([&] { return other->GetState() == PipeWireStream::State::Failed; },
                              std::chrono::seconds(5), std::chrono::milliseconds(2));
    EXPECT_EQ(other->GetState(), PipeWireStream::State::Failed);
}
