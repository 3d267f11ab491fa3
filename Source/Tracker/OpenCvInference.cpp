#include "Source/Tracker/OpenCvInference.h"

#include "Source/Graphics/IBitmap.h"
#include "Source/Platform/Log.h"
#include "Source/Tracker/OnnxInputDescription.h"

#include <chrono>

namespace Corvane {
namespace {

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

bool OpenCvInference::Init(const uint8_t* model, std::size_t length, unsigned aAdapter) {
    mAdapter = aAdapter;
    mLoaded = false;
    // OpenCV reports what it cannot do (a layer it does not know, memory it cannot have) by
    // throwing; the model is then refused and the program goes on without the detector.
    try {
        mLoaded = Load(model, length);
    } catch (const std::exception& error) {
        Util::Log("[OpenCvInference.LoadModel] Error loading model from memory: %s\n", error.what());
        mLoaded = false;
    }
    if (!mLoaded) {
        mNet = cv::dnn::Net();
        mBlob.release();
        mModelCopy.clear();
    }
    return mLoaded;
}

bool OpenCvInference::Load(const uint8_t* model, std::size_t length) {
    OnnxInputDescription description;
    if (model == nullptr || !OnnxInputDescription::Read(model, length, "input", description)) {
        Util::Log("[OpenCvInference.Init] The model has no input named \"input\"\n");
        return false;
    }
    const auto& dims = description.dimensions;
    if (dims.size() != 4 || dims[1] <= 0 || dims[2] <= 0 || dims[3] <= 0) {
        Util::Log("[OpenCvInference.Init] Error input width or height is 0\n");
        return false;
    }
    if (dims[1] != 3 || dims[2] != dims[3]) {
        Util::Log("[OpenCvInference.Init] Unsupported model input %lldx%lldx%lld\n", static_cast<long long>(dims[1]),
                  static_cast<long long>(dims[2]), static_cast<long long>(dims[3]));
        return false;
    }
    if (dims[2] > kMaximumInputSide) {
        Util::Log("[OpenCvInference.Init] Model input %lldx%lld is larger than the %dx%d the detector can use\n",
                  static_cast<long long>(dims[2]), static_cast<long long>(dims[3]), kMaximumInputSide,
                  kMaximumInputSide);
        return false;
    }
    mChannels = static_cast<unsigned>(dims[1]);
    mWidth = static_cast<unsigned>(dims[2]);
    mHeight = static_cast<unsigned>(dims[3]);
    mFloat16 = description.elementType == OnnxInputDescription::kFloat16;
    mModelCopy.assign(model, model + length);
    mNet = cv::dnn::readNetFromONNX(reinterpret_cast<const char*>(mModelCopy.data()), mModelCopy.size());
    if (mNet.empty()) {
        Util::Log("[OpenCvInference.LoadModel] Error loading model from memory: empty network\n");
        return false;
    }
    mNet.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    mNet.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    const int shape[] = {1, 3, static_cast<int>(mHeight), static_cast<int>(mWidth)};
    mBlob.create(4, shape, CV_32F);
    return true;
}

void OpenCvInference::SetInput(std::shared_ptr<Graphics::IBitmap> aInput) {
    mInput = std::move(aInput);
}

std::wstring OpenCvInference::GetAdapterDescription() const {
    return L"CPU Only";
}

void OpenCvInference::FillBlob() {
    const bool lockedHere = !mInput->IsLocked();
    if (lockedHere) {
        mInput->Lock();
    }
    std::uint32_t stride = 0;
    int imageWidth = 0;
    int imageHeight = 0;
    Graphics::PixelFormat format = Graphics::PixelFormat::BGRA;
    int bytesPerPixel = 0;
    const std::uint8_t* pixels = mInput->GetPixels(stride, imageWidth, imageHeight, format, bytesPerPixel);
    const std::size_t plane = static_cast<std::size_t>(mWidth) * mHeight;
    float* red = mBlob.ptr<float>();
    float* green = red + plane;
    float* blue = green + plane;
    const bool usable = pixels != nullptr && bytesPerPixel == 4 && imageWidth == static_cast<int>(mWidth) &&
                        imageHeight == static_cast<int>(mHeight);
    if (!usable) {
        mBlob.setTo(0);
    } else {
        // BGRA keeps blue in byte 0, RGBA keeps red there.
        const int redByte = format == Graphics::PixelFormat::RGBA ? 0 : 2;
        const int blueByte = 2 - redByte;
        constexpr float scale = 1.0f / 255.0f;
        for (unsigned y = 0; y < mHeight; ++y) {
            const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * stride;
            const std::size_t offset = static_cast<std::size_t>(y) * mWidth;
            for (unsigned x = 0; x < mWidth; ++x) {
                const std::uint8_t* pixel = row + 4 * x;
                red[offset + x] = pixel[redByte] * scale;
                green[offset + x] = pixel[1] * scale;
                blue[offset + x] = pixel[blueByte] * scale;
            }
        }
    }
    if (lockedHere) {
        mInput->Unlock();
    }
}

AIResult OpenCvInference::Run() {
    AIResult result;
    if (!mLoaded || !mInput) {
        return result;
    }
    const auto start = std::chrono::steady_clock::now();
    FillBlob();
    result.preProcessMs = MillisecondsSince(start);
    const auto inferenceStart = std::chrono::steady_clock::now();
    try {
        mNet.setInput(mBlob, "input");
        std::vector<cv::Mat> outputs;
        mNet.forward(outputs, std::vector<cv::String>{"confidence", "coordinates"});
        if (outputs.size() == 2 && outputs[0].type() == CV_32F && outputs[1].type() == CV_32F &&
            outputs[0].isContinuous() && outputs[1].isContinuous()) {
            if (!Decode(outputs[0].ptr<float>(), outputs[0].total(), outputs[1].ptr<float>(), outputs[1].total(),
                        mWidth, mHeight, result.detections)) {
                Util::Log("[OpenCvInference.DoInference] Result error!\n");
            }
        } else {
            Util::Log("[OpenCvInference.DoInference] Result error!\n");
        }
    } catch (const cv::Exception& error) {
        Util::Log("[OpenCvInference.DoInference] Error: %s\n", error.what());
    }
    result.inferenceMs = MillisecondsSince(inferenceStart);
    return result;
}

bool OpenCvInference::Decode(const float* confidence, std::size_t scoreCount, const float* coordinates,
                             std::size_t coordinateCount, unsigned width, unsigned height,
                             std::vector<AIDetection>& detections) {
    detections.clear();
    if (coordinateCount != 4 * scoreCount) {
        return false;
    }
    detections.reserve(scoreCount);
    for (std::size_t index = 0; index < scoreCount; ++index) {
        const double x = coordinates[4 * index];
        const double y = coordinates[4 * index + 1];
        const double w = coordinates[4 * index + 2];
        const double h = coordinates[4 * index + 3];
        AIDetection detection;
        detection.left = static_cast<int32_t>((x - w / 2) * width);
        detection.top = static_cast<int32_t>((y - h / 2) * height);
        detection.right = static_cast<int32_t>((x - w / 2 + w) * width);
        detection.bottom = static_cast<int32_t>((y - h / 2 + h) * height);
        detection.score = confidence[index];
        detections.push_back(detection);
    }
    return true;
}

}  // namespace Corvane
