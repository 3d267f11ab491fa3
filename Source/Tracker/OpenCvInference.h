#pragma once

#include "Source/ScreenCapture/FrameDownsizer.h"
#include "Source/Tracker/IInference.h"

#include <opencv2/dnn.hpp>

#include <vector>

namespace Corvane {

class ModelInputBitmap;

// The detector engine over OpenCV's DNN module on the CPU. The model (ONNX) is loaded from
// memory; its input "input" is [1, 3, W, H] float with W = H, fed with the input image's RGB
// channels scaled to 0..1, planar; its outputs "confidence" and "coordinates" are decoded into
// detections.
class OpenCvInference : public IInference {
public:
    // The input is drawn from the centred square of a captured frame, whose larger side is at most
    // this (downsized capture): a larger input would only cost memory. Such models are refused.
    static constexpr int kMaximumInputSide = ScreenCapture::FrameDownsizer::kMaxTargetSide;

    bool Init(const uint8_t* model, std::size_t length, unsigned adapter) override;
    void SetInput(std::shared_ptr<Graphics::IBitmap> input) override;
    AIResult Run() override;
    unsigned GetModelInputWidth() const override { return mWidth; }
    unsigned GetModelInputHeight() const override { return mHeight; }
    unsigned GetModelChannelCount() const override { return mChannels; }
    bool ModelInputTypeIsFloat16() const override { return mFloat16; }
    bool IsGpuFloat16() const override { return false; }
    int GetNativeInputKind() const override { return 0; }
    std::wstring GetAdapterDescription() const override;
    unsigned GetDefaultAdapter() const override { return 0; }
    unsigned GetAdapter() const override { return mAdapter; }

    // One detection per score: box i from coordinates 4i..4i+3 (centre x, centre y, width,
    // height relative to the input), in pixels of a width x height input. False (no detections)
    // when there are not exactly four coordinates per score.
    static bool Decode(const float* confidence, std::size_t scoreCount, const float* coordinates,
                       std::size_t coordinateCount, unsigned width, unsigned height,
                       std::vector<AIDetection>& detections);

private:
    bool Load(const uint8_t* model, std::size_t length);
    void FillBlob();

    cv::dnn::Net mNet;
    std::vector<uint8_t> mModelCopy;
    std::shared_ptr<Graphics::IBitmap> mInput;
    cv::Mat mBlob;
    unsigned mWidth = 0;
    unsigned mHeight = 0;
    unsigned mChannels = 0;
    bool mFloat16 = false;
    unsigned mAdapter = 0;
    bool mLoaded = false;
};

}  // namespace Corvane
