#include "Source/Graphics/PixelBuffer.h"
#include "Source/ScreenCapture/PipeWireConnection.h"
#include "Source/ScreenCapture/PipeWireStream.h"
#include "tests/common/pipewire/PipeWireTestServer.h"

#include <gtest/gtest.h>
#include <spa/param/video/raw.h>

#include <chrono>
#include <thread>

using namespace ScreenCapture;
using corvane::test::PipeWireTestServer;
using corvane::test::TestVideoProducer;
using corvane::test::VideoProducerOptions;

namespace {

// 0xRRGGBB of pixel (x, y) of a BGRA buffer.
std::uint32_t PixelAt(const Graphics::PixelBuffer& buffer, int x, int y)
{
    const std::uint8_t* p = buffer.Data() + static_cast<std::size_t>(y) * buffer.Stride() + x * 4;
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
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            auto frame = stream.TakeNewestFrame();
            if (frame && x < frame->Width() && y < frame->Height() && PixelAt(*frame, x, y) == rgb) {
                return frame;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return nullptr;
    }

    PipeWireTestServer server;
};

}  // namespace

// Every format the consumer accepts arrives as exact BGRA, with the alpha of padding formats opaque.
TEST_F(PipeWireStreamTest, EveryAcceptedFormatArrivesAsExactBgra)
{
    for (std::uint32_t format : {SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_RGBA, SPA_VIDEO_FORMAT_RGBx}) {
        SCOPED_TRACE(format);
        VideoProducerOptions options;
        options.format = format;
        options.colour = 0x123456;
        auto producer = server.AddProducer(options);
        ASSERT_TRUE(producer);
        producer->SetRectangle(0, 0, 40, 30, 0xC08020);
        auto stream = Consume(*producer);
        ASSERT_TRUE(stream);
        stream->SetRequest({}, false);
        auto frame = WaitForColour(*stream, 0xC08020);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->Width(), 320);
        EXPECT_EQ(frame->Height(), 180);
        EXPECT_EQ(frame->Format(), Graphics::PixelFormat::BGRA);
        EXPECT_EQ(PixelAt(*frame, 39, 29), 0xC08020u);
        EXPECT_EQ(PixelAt(*frame, 40, 29), 0x123456u);
        EXPECT_EQ(PixelAt(*frame, 319, 179), 0x123456u);
        EXPECT_EQ(frame->Data()[3], 0xFF);
        EXPECT_EQ(stream->GetState(), PipeWireStream::State::Streaming);
    }
}
