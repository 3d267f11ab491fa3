// corvane-capture: one or more capture passes over every display of the X server, as the program
// makes them (grab, downsizing, frame sets), with the analysis of a capture layout.
#include "Source/Config/CaptureOption.h"
#include "Source/Config/CoreConfig.h"
#include "Source/Config/DefaultConfiguration.h"
#include "Source/Config/QirArea.h"
#include "Source/Graphics/BitmapAnalyser.h"
#include "Source/Graphics/IBitmap.h"
#include "Source/Graphics/MultiBitmapAnalyzer.h"
#include "Source/Platform/Displays.h"
#include "Source/Platform/TextConversions.h"
#include "Source/ScreenCapture/IMultiScreenCaptureSink.h"
#include "Source/ScreenCapture/IScreenCaptureMethod.h"
#include "Source/ScreenCapture/MultiScreenCapturer.h"
#include "Source/ScreenCapture/ScreenCaptureMethodFactory.h"

#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

void PrintUsage() {
    std::printf(
        "Usage: corvane-capture [options]\n"
        "Captures every display of the X server in DISPLAY through the program's capture road and\n"
        "analyses the frames with a capture layout of the default configuration.\n"
        "\n"
        "  --count N          capture passes (default 1)\n"
        "  --layout NAME|N    capture layout by name or position (default: the video mode's default)\n"
        "  --list-layouts     print the capture layouts and exit\n"
        "  --full-size        keep the frames at full size (no downsizing to 1024)\n"
        "  --method M         pipewire (the desktop portal's screen cast) or x11 (the grab);\n"
        "                     default: pipewire in a Wayland session, x11 otherwise\n"
        "  --grid             sample on a grid instead of random positions\n"
        "  --png PREFIX       save the last frame of display i as PREFIX-i.png\n"
        "  --help             this text\n");
}

struct Options {
    int count = 1;
    std::string layout;
    bool listLayouts = false;
    bool downsize = true;
    bool random = true;
    std::string pngPrefix;
    ScreenCapture::CaptureMethodKind method = ScreenCapture::CaptureMethodKind::Session;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (argument == "--help" || argument == "-h") {
            PrintUsage();
            std::exit(0);
        } else if (argument == "--count") {
            const char* text = value();
            options.count = text ? std::atoi(text) : 0;
            if (options.count < 1) {
                std::fprintf(stderr, "corvane-capture: --count needs a number of at least 1\n");
                return false;
            }
        } else if (argument == "--layout") {
            const char* text = value();
            if (!text) {
                std::fprintf(stderr, "corvane-capture: --layout needs a name or a position\n");
                return false;
            }
            options.layout = text;
        } else if (argument == "--list-layouts") {
            options.listLayouts = true;
        } else if (argument == "--method") {
            const char* text = value();
            const std::string method = text ? text : "";
            if (method == "pipewire") {
                options.method = ScreenCapture::CaptureMethodKind::PipeWire;
            } else if (method == "x11") {
                options.method = ScreenCapture::CaptureMethodKind::X11;
            } else {
                std::fprintf(stderr, "corvane-capture: --method needs pipewire or x11\n");
                return false;
            }
        } else if (argument == "--full-size") {
            options.downsize = false;
        } else if (argument == "--grid") {
            options.random = false;
        } else if (argument == "--png") {
            const char* text = value();
            if (!text) {
                std::fprintf(stderr, "corvane-capture: --png needs a file name prefix\n");
                return false;
            }
            options.pngPrefix = text;
        } else {
            std::fprintf(stderr, "corvane-capture: unknown option %s (see --help)\n", argument.c_str());
            return false;
        }
    }
    return true;
}

// Times every capture of the method it wraps.
class TimedMethod : public ScreenCapture::IScreenCaptureMethod {
public:
    explicit TimedMethod(std::shared_ptr<ScreenCapture::IScreenCaptureMethod> inner) : inner_(std::move(inner)) {}

    std::shared_ptr<Graphics::IBitmap> Capture(int& error, Util::TRect<int> zone, bool downsize) override {
        const auto start = std::chrono::steady_clock::now();
        auto frame = inner_->Capture(error, zone, downsize);
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        return frame;
    }
    ScreenCapture::CaptureError SetDisplay(const Util::Display& display) override {
        return inner_->SetDisplay(display);
    }
    double GetCaptureRate() override { return inner_->GetCaptureRate(); }
    bool IsAsynchronous() override { return inner_->IsAsynchronous(); }
    void Start() override { inner_->Start(); }
    void Stop() override { inner_->Stop(); }
    void Reset() override { inner_->Reset(); }

    std::vector<double> milliseconds;

private:
    std::shared_ptr<ScreenCapture::IScreenCaptureMethod> inner_;
};

// Analyses every complete frame set and keeps the last one's frames for the PNG files.
class AnalysingSink : public ScreenCapture::IMultiScreenCaptureSink {
public:
    AnalysingSink(std::shared_ptr<Graphics::MultiBitmapAnalyzer> analyzer, std::vector<Graphics::AnalyzedArea> areas,
                  bool random, std::string pngPrefix)
        : areas(std::move(areas)), analyzer_(std::move(analyzer)), mRandom(random), pngPrefix_(std::move(pngPrefix)) {}

    void OnCaptureData(const ScreenCapture::FrameSet& frames) override {
        ++frameSets;
        sizes.clear();
        for (const auto& [display, bitmap] : frames) {
            int x, y, width, height;
            bitmap->GetRect(x, y, width, height, false);
            sizes.emplace_back(width, height);
        }
        const auto start = std::chrono::steady_clock::now();
        analyzer_->Analyze(frames, areas, {mRandom, false});
        analysisMilliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (saveFrames && !pngPrefix_.empty()) {
            for (std::size_t i = 0; i < frames.size(); ++i) {
                SavePng(*std::get<1>(frames[i]), pngPrefix_ + "-" + std::to_string(i) + ".png");
            }
        }
    }

    std::vector<Graphics::AnalyzedArea> areas;
    std::vector<std::pair<int, int>> sizes;
    std::vector<double> analysisMilliseconds;
    int frameSets = 0;
    bool saveFrames = false;  // write the frames of the next set
    std::vector<std::string> saved;
    int unsaved = 0;  // frames that could not be written

private:
    void SavePng(Graphics::IBitmap& bitmap, const std::string& path) {
        const bool wasLocked = bitmap.IsLocked();
        if (!wasLocked && !bitmap.Lock()) {
            std::fprintf(stderr, "corvane-capture: frame not readable for %s\n", path.c_str());
            ++unsaved;
            return;
        }
        std::uint32_t stride;
        int width, height, bytesPerPixel;
        Graphics::PixelFormat format;
        const std::uint8_t* pixels = bitmap.GetPixels(stride, width, height, format, bytesPerPixel);
        // BGRA bytes are 0xAARRGGBB words; the copy leaves the frame to the capture road.
        QImage image(pixels, width, height, static_cast<qsizetype>(stride), QImage::Format_RGB32);
        if (format == Graphics::PixelFormat::RGBA) {
            image = image.rgbSwapped();
        }
        const bool ok = image.copy().save(QString::fromStdString(path), "PNG");
        if (!wasLocked) {
            bitmap.Unlock();
        }
        if (ok) {
            saved.push_back(path);
        } else {
            std::fprintf(stderr, "corvane-capture: cannot write %s\n", path.c_str());
            ++unsaved;
        }
    }

    std::shared_ptr<Graphics::MultiBitmapAnalyzer> analyzer_;
    bool mRandom;
    std::string pngPrefix_;
};

const Core::Config::CaptureOption* FindLayout(const Core::Config::CoreConfig& core, const std::string& wanted) {
    const auto& layouts = core.GetCaptureOptions();
    const std::string name = wanted.empty() ? Corvane::Config::GetDefaultPresetName(0) : wanted;
    for (std::size_t i = 0; i < layouts.Size(); ++i) {
        if (layouts[i].GetName() == name) {
            return &layouts[i];
        }
    }
    char* end = nullptr;
    const unsigned long position = std::strtoul(name.c_str(), &end, 10);
    if (!name.empty() && *end == '\0' && position < layouts.Size()) {
        return &layouts[position];
    }
    return nullptr;
}

std::vector<Graphics::AnalyzedArea> AreasOf(const Core::Config::CaptureOption& layout) {
    std::vector<Graphics::AnalyzedArea> areas;
    const auto& configured = layout.GetAreas();
    for (std::size_t i = 0; i < configured.Size(); ++i) {
        const auto& rect = configured[i].GetScreenPos();
        areas.emplace_back(Graphics::AreaRect{rect.GetX0(), rect.GetY0(), rect.GetX1(), rect.GetY1()});
    }
    return areas;
}

Graphics::BitmapAnalyserSettings AnalyserSettings(const Core::Config::CoreConfig& core) {
    Graphics::BitmapAnalyserSettings settings;
    const auto& budgets = core.GetTrimeanMaxSamples();
    const unsigned index = core.GetTrimeanSamplesDefault();
    settings.maxSamples = index < budgets.Size() ? static_cast<int>(budgets[index].Get()) : 5000;
    const auto& bars = core.GetBlackBarDetector();
    settings.blackBars = Graphics::BlackBarDetectorOptions{
        bars.GetHistorySize(),    bars.GetColorThreshold(),    bars.GetLeftOffsetRatio(), bars.GetRightOffsetRatio(),
        bars.GetTopOffsetRatio(), bars.GetBottomOffsetRatio(), bars.GetRowSizeRatio()};
    return settings;
}

int Byte(float value) {
    return static_cast<int>(value * 255.0f + 0.5f);
}

}  // namespace

int main(int argc, char** argv) {
    // The desktop portal is reached over Qt's D-Bus connections, which need the application object.
    QCoreApplication application(argc, argv);
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        return 2;
    }
    const Core::Config::CoreConfig core = Corvane::Config::CreateDefaultCoreConfig();
    if (options.listLayouts) {
        const auto& layouts = core.GetCaptureOptions();
        for (std::size_t i = 0; i < layouts.Size(); ++i) {
            std::printf("%zu: %s (%zu areas)\n", i, layouts[i].GetName().c_str(), layouts[i].GetAreas().Size());
        }
        return 0;
    }
    const Core::Config::CaptureOption* layout = FindLayout(core, options.layout);
    if (!layout) {
        std::fprintf(stderr, "corvane-capture: no capture layout \"%s\" (see --list-layouts)\n",
                     options.layout.c_str());
        return 2;
    }

    std::vector<Util::Display> displays;
    Util::GetDisplays(displays);
    const bool pipewire =
        options.method == ScreenCapture::CaptureMethodKind::PipeWire ||
        (options.method == ScreenCapture::CaptureMethodKind::Session && ScreenCapture::IsWaylandSession());
    if (displays.empty() && pipewire) {
        // Without an X server the screen cast's first monitor stands for the display.
        displays.emplace_back();
    }
    if (displays.empty()) {
        std::fprintf(stderr, "corvane-capture: no display found (is DISPLAY set to a running X server?)\n");
        return 1;
    }

    std::vector<std::shared_ptr<TimedMethod>> methods;
    ScreenCapture::CapturerEnvironment environment;
    environment.downsizeCapture = options.downsize;
    environment.createMethod = [&methods, kind = options.method] {
        methods.push_back(
            std::make_shared<TimedMethod>(ScreenCapture::CreateScreenCaptureMethod(nullptr, 0, {}, {}, kind)));
        return methods.back();
    };
    auto capturer = ScreenCapture::MultiScreenCapturer::Create(environment);
    const auto settings = AnalyserSettings(core);
    auto analyzer = Graphics::MultiBitmapAnalyzer::Create(
        [settings] { return Graphics::BitmapAnalyser::Create(settings); }, nullptr);
    auto sink = std::make_shared<AnalysingSink>(analyzer, AreasOf(*layout), options.random, options.pngPrefix);
    capturer->AddSink(sink);

    if (const auto error = capturer->SetDisplays(displays); error != ScreenCapture::None) {
        std::fprintf(stderr, "corvane-capture: the displays cannot be captured (error %d)\n", error);
        return 1;
    }
    capturer->Start(16, {}, {});
    {
        // Frames come from the methods' own threads a moment after the start (the screen cast's
        // after its grant): wait (at most 5 s) for the first set.
        auto warmUp = [&]() -> bool {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (sink->frameSets == 0 && std::chrono::steady_clock::now() < deadline) {
                if (const auto error = capturer->Capture({}); error != ScreenCapture::None) {
                    std::fprintf(stderr, "corvane-capture: the capture answered error %d\n", error);
                    return false;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return true;
        };
        if (!warmUp()) {
            return 1;
        }
        if (displays.size() == 1 && displays[0].bounds.Width() == 0 && !sink->sizes.empty()) {
            // The stand-in display takes the size of the monitor's frames, so that the layout's
            // areas fall on them.
            auto& display = displays[0];
            display.width = sink->sizes[0].first;
            display.height = sink->sizes[0].second;
            display.localRect = {0, 0, display.width, display.height};
            display.bounds = display.localRect;
            display.name = L"screen cast";
            display.identifier = L"screen-cast";  // a new identity: the analyser maps its areas again
            sink->frameSets = 0;
            capturer->SetDisplays(displays);
            if (!warmUp()) {
                return 1;
            }
        }
        sink->frameSets = 0;
        for (auto& method : methods) {
            method->milliseconds.clear();
        }
    }
    int failures = 0;
    for (int pass = 0; pass < options.count; ++pass) {
        sink->saveFrames = pass == options.count - 1;
        if (const auto error = capturer->Capture({}); error != ScreenCapture::None) {
            std::fprintf(stderr, "corvane-capture: pass %d answered capture error %d\n", pass + 1, error);
            ++failures;
        }
    }
    capturer->Stop();

    std::printf("%d capture pass(es), %d complete frame set(s)\n", options.count, sink->frameSets);
    for (std::size_t i = 0; i < displays.size() && i < methods.size(); ++i) {
        auto times = methods[i]->milliseconds;
        std::sort(times.begin(), times.end());
        const auto& d = displays[i];
        std::printf("display %zu: %s %dx%d at %d,%d", i, Util::ToUtf8(d.name).c_str(), d.bounds.Width(),
                    d.bounds.Height(), d.bounds.x1, d.bounds.y1);
        if (i < sink->sizes.size()) {
            std::printf(" -> frame %dx%d", sink->sizes[i].first, sink->sizes[i].second);
        }
        if (!times.empty()) {
            std::printf("; capture ms: first %.2f, median %.2f, max %.2f", methods[i]->milliseconds.front(),
                        times[times.size() / 2], times.back());
        }
        std::printf("\n");
    }
    if (!sink->analysisMilliseconds.empty()) {
        auto times = sink->analysisMilliseconds;
        std::sort(times.begin(), times.end());
        std::printf("analysis ms: median %.3f, max %.3f\n", times[times.size() / 2], times.back());
    }
    std::printf("layout \"%s\", %zu areas (trimean / mean as 0-255):\n", layout->GetName().c_str(), sink->areas.size());
    for (std::size_t i = 0; i < sink->areas.size(); ++i) {
        const auto& area = sink->areas[i];
        std::printf("  area %2zu (%.3f, %.3f, %.3f, %.3f): trimean #%02X%02X%02X  mean #%02X%02X%02X\n", i,
                    area.rect.x1, area.rect.y1, area.rect.x2, area.rect.y2, Byte(area.trimeanColor.r),
                    Byte(area.trimeanColor.g), Byte(area.trimeanColor.b), Byte(area.meanColor.r),
                    Byte(area.meanColor.g), Byte(area.meanColor.b));
    }
    for (const auto& path : sink->saved) {
        std::printf("saved %s\n", path.c_str());
    }
    return failures == 0 && sink->frameSets > 0 && sink->unsaved == 0 ? 0 : 1;
}
