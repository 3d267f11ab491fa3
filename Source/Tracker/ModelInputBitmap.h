#pragma once

#include "Source/Graphics/IBitmap.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace Corvane {

// The model's input image: W x H BGRA pixels in main memory, drawn from captured frames. The AI
// content tracker draws into it on the GUI thread only while no inference reads it.
class ModelInputBitmap : public Graphics::IBitmap {
public:
    ModelInputBitmap(int width, int height);

    // Scales the largest centred square of the frame's view over the whole image; false (image
    // unchanged) when the frame cannot be read.
    bool DrawFrom(Graphics::IBitmap& frame);

    bool Lock() override;
    void Unlock() override;
    const std::uint8_t* GetPixels(std::uint32_t& stride, int& width, int& height, Graphics::PixelFormat& format,
                                  int& bytesPerPixel) override;
    Graphics::PixelBuffer* GetNativeHandle(bool) override { return nullptr; }
    void GetRect(int& x, int& y, int& width, int& height, bool ofView) override;
    Graphics::PixelFormat GetPixelFormat() override { return Graphics::PixelFormat::BGRA; }
    bool QueryFlag() override { return false; }
    void SetView(const Util::TRect<int>& view) override;
    Util::TRect<int> GetView() override { return mView; }
    void ResetView() override;
    bool IsValid() override { return true; }
    bool IsLocked() override { return mLocked; }

    // The whole image, for readers that own it for the moment (the inference engine).
    const std::vector<std::uint8_t>& Pixels() const { return mPixels; }

    // The centred square of a width x height region as (x, y, side).
    static void CentredSquare(int width, int height, int& x, int& y, int& side);

private:
    int mWidth;
    int mHeight;
    std::vector<std::uint8_t> mPixels;
    Util::TRect<int> mView;
    bool mLocked = false;
};

}  // namespace Corvane
