#include "Source/Config/DefaultConfiguration.h"
#include "Source/Graphics/BitmapImage.h"
#include "Source/Graphics/PixelBuffer.h"
#include "Source/Platform/Displays.h"
#include "Source/Platform/Executor.h"
#include "Source/ScreenCapture/MultiScreenCapturer.h"
#include "Source/ScreenCapture/ScreenCaptureMethodFactory.h"
#include "Source/Tracker/AIContentTracker.h"
#include "Source/Tracker/AIModelFile.h"
#include "Source/Tracker/ModelInputBitmap.h"
#include "Source/Tracker/OpenCvInference.h"
#include "tests/common/app/TrackerFakes.h"
#include "tests/common/display/XvfbDisplay.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

// The models the build generates beside the binaries (tests/app/Tracker/make_test_models.py).
std::string ModelFile(const std::string& name) {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "ai-test-models" / name)
        .string();
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A 1024 x 576 frame (a captured 16:9 display after downsizing) with some structure in it.
std::shared_ptr<Graphics::BitmapImage> Frame() {
    auto buffer = Graphics::PixelBuffer::Create(1024, 576, Graphics::PixelFormat::BGRA);
    for (int y = 0; y < 576; ++y) {
        auto* row = buffer->Row(y);
        for (int x = 0; x < 1024; ++x) {
            row[4 * x] = static_cast<uint8_t>(x);
            row[4 * x + 1] = static_cast<uint8_t>(y);
            row[4 * x + 2] = static_cast<uint8_t>((x / 16 + y / 16) % 2 * 200);
            row[4 * x + 3] = 255;
        }
    }
    auto bitmap = std::make_shared<Graphics::BitmapImage>(nullptr);
    bitmap->SetPixelBuffer(buffer);
    return bitmap;
}

// Drawing one frame into the 320 x 320 model input, pre-processing, inference and decoding with
// the generated detector-shaped model, OpenCV limited to two threads.
void BM_AIDetectOneFrame(benchmark::State& state) {
    const auto model = ReadBytes(ModelFile("detector_320.onnx"));
    if (model.empty()) {
        state.SkipWithError("no generated model: build app_tests first");
        return;
    }
    cv::setNumThreads(2);
    Corvane::OpenCvInference engine;
    if (!engine.Init(model.data(), model.size(), 0)) {
        state.SkipWithError("the model did not load");
        return;
    }
    auto input = std::make_shared<Corvane::ModelInputBitmap>(320, 320);
    engine.SetInput(input);
    const auto frame = Frame();
    double drawMs = 0;
    double preProcessMs = 0;
    double inferenceMs = 0;
    std::size_t detections = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        input->DrawFrom(*frame);
        drawMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        Corvane::AIResult result = engine.Run();
        preProcessMs += result.preProcessMs;
        inferenceMs += result.inferenceMs;
        detections = result.detections.size();
        benchmark::DoNotOptimize(result);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["draw_ms"] = drawMs / runs;
    state.counters["preprocess_ms"] = preProcessMs / runs;
    state.counters["inference_decode_ms"] = inferenceMs / runs;
    state.counters["detections"] = static_cast<double>(detections);
    cv::setNumThreads(-1);
}
BENCHMARK(BM_AIDetectOneFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The capture road's frame rate: capture passes of one 1920 x 1080 display (downsized to
// 1024 x 576) for 3 seconds, without (first argument 0) and with (1) the AI content tracker as a
// sink running the detector at its default 20 inferences a second; paced at 60 passes a second
// (second argument 1) or as fast as the road goes (0).
void BM_CaptureRoadWithAI(benchmark::State& state) {
    static corvane::test::XvfbDisplay server;
    static bool ok = server.start({1920, 1080, 24, {}});
    if (!ok) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    setenv("DISPLAY", server.name().c_str(), 1);
    cv::setNumThreads(2);
    std::vector<Util::Display> displays;
    Util::GetDisplays(displays);
    ScreenCapture::CapturerEnvironment environment;
    const std::string name = server.name();
    environment.createMethod = [name] { return ScreenCapture::CreateScreenCaptureMethod(nullptr, 0, name); };
    auto capturer = ScreenCapture::MultiScreenCapturer::Create(environment);
    capturer->SetDisplays(displays);
    capturer->Start(16, {}, {});

    auto coreAccess = std::make_shared<corvane::test::FakeCoreAccess>();
    coreAccess->executor = std::make_shared<Util::Executor>();
    coreAccess->capturer = capturer;
    const std::string folder = "/tmp/corvane-ai-bench-" + std::to_string(getpid());
    auto configuration = Corvane::Config::CreateDefaultConfiguration(folder);
    Corvane::AIModelSettings settings;
    for (std::size_t index = 0; index < settings.key.size(); ++index) settings.key[index] = static_cast<uint8_t>(index);
    for (std::size_t index = 0; index < settings.iv.size(); ++index) settings.iv[index] = static_cast<uint8_t>(100 + index);
    settings.plainLength = ReadBytes(ModelFile("detector_320.onnx")).size();
    settings.modelPath = ModelFile("detector_320.model");
    std::shared_ptr<Corvane::AIContentTracker> tracker;
    if (state.range(0) == 1) {
        tracker = Corvane::AIContentTracker::Create(coreAccess, configuration, settings);
        tracker->SetEnabled(true);
        tracker->PreInit(0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!tracker->IsInitialised() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!tracker->IsInitialised()) {
            state.SkipWithError("the AI tracker did not start");
            return;
        }
    }
    double passes = 0;
    double seconds = 0;
    double slowestPassMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto next = start;
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
            const auto passStart = std::chrono::steady_clock::now();
            capturer->Capture({});
            const double passMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - passStart).count();
            slowestPassMs = std::max(slowestPassMs, passMs);
            ++passes;
            if (state.range(1) == 1) {
                next += std::chrono::microseconds(16667);
                std::this_thread::sleep_until(next);
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["frames_per_s"] = passes / seconds;
    state.counters["slowest_pass_ms"] = slowestPassMs;
    if (tracker) {
        tracker->Deinit();
    }
    capturer->Stop();
    std::filesystem::remove_all(folder);
    cv::setNumThreads(-1);
}
BENCHMARK(BM_CaptureRoadWithAI)->Args({0, 1})->Args({1, 1})->Args({0, 0})->Args({1, 0})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
