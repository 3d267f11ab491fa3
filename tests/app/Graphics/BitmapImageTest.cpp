#include "common/app/TestFrames.h"

#include "Source/Graphics/IGraphicsAPI.h"

#include <gtest/gtest.h>

using namespace Graphics;
using corvane::test::AppLogCapture;
using corvane::test::BitmapOf;
using corvane::test::SolidBuffer;

namespace {

class CountingApi : public IGraphicsAPI {
public:
    std::shared_ptr<IGraphicsAPI> GetShared() override { return nullptr; }
    void BeginDraw() override {}
    void EndDraw() override { ++endDraws; }
    void DrawBitmapFull(const std::shared_ptr<IBitmap>&) override {}
    std::shared_ptr<void> CreateResource() override { return nullptr; }
    int endDraws = 0;
};

}  // namespace

TEST(Bitmap, NewBitmapIsEmptyAndStoresAnyViewUnchecked)
{
    BitmapImage bitmap(nullptr);
    EXPECT_FALSE(bitmap.IsValid());
    EXPECT_FALSE(bitmap.IsLocked());
    EXPECT_EQ(bitmap.GetView(), (Util::TRect<int>{0, 0, 0, 0}));
    int x = -1, y = -1, w = -1, h = -1;
    bitmap.GetRect(x, y, w, h, false);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_FALSE(bitmap.Lock());
    bitmap.SetView({10, 10, 5, 2});
    EXPECT_EQ(bitmap.GetView(), (Util::TRect<int>{10, 10, 5, 2}));
}

TEST(Bitmap, InvalidAndOversizedViewsAreLoggedAndIgnored)
{
    AppLogCapture log;
    auto bitmap = BitmapOf(SolidBuffer(100, 100, 0));
    bitmap->SetView({10, 10, 5, 20});
    bitmap->SetView({0, 0, 200, 50});
    bitmap->SetView({-1, 0, 50, 50});
    EXPECT_EQ(bitmap->GetView(), (Util::TRect<int>{0, 0, 100, 100}));
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Trying to set an invalid bitmap view: 10 10 5 20\n");
    EXPECT_EQ(lines[1], "Trying to set a view larger than the current bitmap: 200 50 100 100\n");
    EXPECT_EQ(lines[2], "Trying to set a view larger than the current bitmap: 51 50 100 100\n");
}

TEST(Bitmap, PixelsStartAtTheViewsFirstPixel)
{
    auto buffer = PixelBuffer::Create(1024, 100, PixelFormat::BGRA);
    ASSERT_EQ(buffer->Stride(), 4096u);
    auto bitmap = BitmapOf(buffer);
    std::uint32_t stride = 0;
    int width = 0, height = 0, bpp = 0;
    PixelFormat format = PixelFormat::RGB10A2;
    EXPECT_EQ(bitmap->GetPixels(stride, width, height, format, bpp), nullptr) << "unlocked";
    bitmap->SetView({10, 20, 110, 70});
    ASSERT_TRUE(bitmap->Lock());
    const std::uint8_t* first = bitmap->GetPixels(stride, width, height, format, bpp);
    EXPECT_EQ(first, buffer->Data() + 20 * 4096 + 40);
    EXPECT_EQ(stride, 4096u);
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 50);
    EXPECT_EQ(bpp, 4);
    EXPECT_EQ(format, PixelFormat::BGRA);
    int x, y, w, h;
    bitmap->GetRect(x, y, w, h, true);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{10, 20, 100, 50}));
    bitmap->GetRect(x, y, w, h, false);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{0, 0, 1024, 100}));
}

TEST(Bitmap, LockTwiceUnlockOnceAndBufferChangeUnlocks)
{
    AppLogCapture log;
    auto api = std::make_shared<CountingApi>();
    BitmapImage bitmap(api);
    bitmap.SetPixelBuffer(SolidBuffer(8, 8, 0));
    EXPECT_TRUE(bitmap.Lock());
    EXPECT_TRUE(bitmap.Lock());
    EXPECT_EQ(api->endDraws, 2) << "every lock first finishes pending drawing";
    bitmap.Unlock();
    EXPECT_FALSE(bitmap.IsLocked());
    bitmap.Unlock();
    EXPECT_TRUE(bitmap.Lock());
    bitmap.SetView({1, 1, 4, 4});
    bitmap.SetPixelBuffer(SolidBuffer(16, 4, 0));
    EXPECT_FALSE(bitmap.IsLocked());
    EXPECT_EQ(bitmap.GetView(), (Util::TRect<int>{0, 0, 16, 4}));
    std::uint32_t stride;
    int w, h, bpp;
    PixelFormat format;
    EXPECT_EQ(bitmap.GetPixels(stride, w, h, format, bpp), nullptr);
    bitmap.SetPixelBuffer(nullptr);
    EXPECT_FALSE(bitmap.IsValid());
    EXPECT_EQ(bitmap.GetView(), (Util::TRect<int>{0, 0, 0, 0}));
    EXPECT_TRUE(log.Lines().empty());
}

TEST(Bitmap, RefusedLockAndUnlockAreLoggedAndAbsorbed)
{
    AppLogCapture log;
    auto buffer = SolidBuffer(4, 4, 0, PixelFormat::RGBA);
    auto bitmap = BitmapOf(buffer);
    EXPECT_EQ(bitmap->GetPixelFormat(), PixelFormat::RGBA);
    ASSERT_TRUE(bitmap->Lock());
    buffer->SetRefuseLock(true);
    bitmap->Unlock();
    EXPECT_FALSE(bitmap->IsLocked());
    EXPECT_FALSE(bitmap->Lock());
    EXPECT_FALSE(bitmap->IsLocked());
    EXPECT_EQ(log.Count("Unable to release pixel data!\n"), 1);
    EXPECT_EQ(log.Count("Unable to aquire pixel data!\n"), 1);
}
