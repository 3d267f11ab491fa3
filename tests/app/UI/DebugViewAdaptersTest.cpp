// The debug views as the analysis reaches them: the capture image as a sink of the screen
// capturer, the synchroniser's areas in the capture image, the audio debug view as the
// synchroniser's audio-analyser debugger and the debug client as the music-analyser debugger.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "Source/Config/DefaultConfiguration.h"
#include "Source/Graphics/AnalysisTypes.h"
#include "Source/Platform/Executor.h"
#include "Source/UI/AudioDebug.h"
#include "Source/UI/AudioDebugClient.h"
#include "Source/UI/CaptureDebugImage.h"
#include "Source/UI/CaptureFrameBitmap.h"
#include "Source/UI/SynchronizerCaptureAreas.h"
#include "tests/common/app/AppFakes.h"
#include "DebugStreamServer.h"
#include "SolidFrame.h"
#include "tests/common/qt/GuiApplication.h"

namespace Corvane::test {
namespace {

Graphics::AnalyzedArea Area(float x1, float y1, float x2, float y2, float r, float g, float b) {
    Graphics::AnalyzedArea area(Graphics::AreaRect{x1, y1, x2, y2});
    area.trimeanColor = {r, g, b, 0, 1};
    area.meanColor = {1 - r, 1 - g, 1 - b, 0, 1};
    return area;
}

// A synchroniser whose capture areas the test sets.
class AreaSynchronizer : public FakeSynchronizer {
public:
    using FakeSynchronizer::FakeSynchronizer;
    void GetAnalysedAreas(std::vector<Graphics::AnalyzedArea>& all,
                          std::vector<std::vector<Graphics::AnalyzedArea>>& displays) override {
        all = areas;
        displays = perDisplay;
    }
    std::vector<Graphics::AnalyzedArea> areas;
    std::vector<std::vector<Graphics::AnalyzedArea>> perDisplay;
};

class CaptureImageAsSink : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TestQt::EnsureGuiApplication());
        item.setWidth(160);
        item.setHeight(90);
        proxy = std::make_shared<CaptureDebugImage::CaptureSinkProxy>(&item, executor);
        item.Init(nullptr, proxy);
        sink = proxy;
    }
    QImage Paint() {
        QImage image(160, 90, QImage::Format_ARGB32);
        QPainter painter(&image);
        item.paint(&painter);
        return image;
    }

    std::shared_ptr<Util::Executor> executor = std::make_shared<Util::Executor>();
    CaptureDebugImage item;
    std::shared_ptr<CaptureDebugImage::CaptureSinkProxy> proxy;
    std::shared_ptr<ScreenCapture::IMultiScreenCaptureSink> sink;
};

TEST_F(CaptureImageAsSink, ShowsTheCapturersFramesAndLeavesTheLocksAsItFoundThem) {
    // Padded rows: only the frame's own pixels may show.
    auto left = std::make_shared<SolidFrame>(320, 360, qRgb(0, 200, 0), 16);
    auto right = std::make_shared<SolidFrame>(320, 360, qRgb(0, 0, 200));
    right->Lock();  // the synchroniser's analysis ran first and holds its lock
    sink->OnCaptureData({{DisplayAt(0, 320, 360), left}, {DisplayAt(320, 320, 360), right}});

    const QImage image = Paint();
    // 640 x 360 in 160 x 90: scale 0.25, each display 80 pixels wide.
    EXPECT_EQ(image.pixelColor(5, 45), QColor(0, 200, 0));
    EXPECT_EQ(image.pixelColor(78, 45), QColor(0, 200, 0));
    EXPECT_EQ(image.pixelColor(85, 45), QColor(0, 0, 200));
    EXPECT_EQ(image.pixelColor(155, 85), QColor(0, 0, 200));
    EXPECT_EQ(left->locks, 1);
    EXPECT_EQ(left->unlocks, 1);
    EXPECT_TRUE(right->IsLocked()) << "a lock taken by another sink stays with it";
    EXPECT_EQ(right->unlocks, 0);
}

TEST_F(CaptureImageAsSink, AFrameItCannotReadKeepsThePreviousPicture) {
    sink->OnCaptureData({{DisplayAt(0, 320, 180), std::make_shared<SolidFrame>(320, 180, qRgb(0, 200, 0))}});

    auto refusing = std::make_shared<SolidFrame>(320, 180, qRgb(200, 0, 0));
    refusing->lockable = false;
    // Ten bits a channel: the analysers read it, the debug view does not.
    auto deep = std::make_shared<SolidFrame>(320, 180, qRgb(200, 0, 0), 0, Graphics::PixelFormat::RGB10A2);
    for (const auto& frame : {refusing, deep}) {
        sink->OnCaptureData({{DisplayAt(0, 320, 180), frame}});
        EXPECT_EQ(Paint().pixelColor(80, 45), QColor(0, 200, 0));
    }
    EXPECT_FALSE(deep->IsLocked());
    EXPECT_EQ(deep->locks, deep->unlocks);
}

TEST_F(CaptureImageAsSink, AHiddenImageLeavesTheFramesUntouched) {
    item.setVisible(false);
    auto frame = std::make_shared<SolidFrame>(320, 180, qRgb(0, 200, 0));
    sink->OnCaptureData({{DisplayAt(0, 320, 180), frame}});
    EXPECT_EQ(frame->locks, 0);
    item.setVisible(true);
    EXPECT_EQ(Paint().pixelColor(80, 45), QColor(0, 0, 0));
}

TEST(SynchronizerCaptureAreasTest, TheImageDrawsTheSynchronisersAreasInTheirAnalysedColours) {
    ASSERT_TRUE(TestQt::EnsureGuiApplication());
    Journal journal;
    auto synchronizer = std::make_shared<AreaSynchronizer>(journal);
    synchronizer->areas = {Area(0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f), Area(0.5f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f)};
    synchronizer->perDisplay = {synchronizer->areas};

    SynchronizerCaptureAreas source(synchronizer);
    std::vector<DebugArea> areas;
    std::vector<std::vector<DebugArea>> perDisplay;
    source.CopyAreas(areas, perDisplay);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(std::make_tuple(areas[1].red, areas[1].green, areas[1].blue), std::make_tuple(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(std::make_tuple(areas[1].x0, areas[1].y0, areas[1].x1, areas[1].y1),
              std::make_tuple(0.5f, 0.0f, 1.0f, 1.0f));
    ASSERT_EQ(perDisplay.size(), 1u);
    EXPECT_EQ(perDisplay[0].size(), 2u);

    // Through the image: a click shows the areas filled with the trimean colours.
    CaptureDebugImage item;
    item.setWidth(160);
    item.setHeight(90);
    auto executor = std::make_shared<Util::Executor>();
    item.Init(std::make_shared<SynchronizerCaptureAreas>(synchronizer),
              std::make_shared<CaptureDebugImage::CaptureSinkProxy>(&item, executor));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&item, &press);
    QImage image(160, 90, QImage::Format_ARGB32);
    QPainter painter(&image);
    item.paint(&painter);
    EXPECT_EQ(image.pixelColor(40, 45), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(120, 45), QColor(0, 0, 255));
}

TEST(AudioDebugAsAnalyserDebugger, TheSynchronisersAreasAndEnergyReachTheView) {
    ASSERT_TRUE(TestQt::EnsureGuiApplication());
    auto executor = std::make_shared<Util::Executor>();
    auto view = std::make_shared<AudioDebug>(executor);
    std::shared_ptr<Audio::IAudioAnalyserDebugger> debugger = view;

    debugger->OnEnergyData(0.25f, 2.0f, 1.5f, 0.9f, 0.1f, 0.2f, 4000, 10000, true);
    debugger->OnAnalysedArea({Area(0.1f, 0.2f, 0.4f, 0.8f, 1, 1, 1)}, 0.2f, 1.0f);

    view->beginDraw();
    EXPECT_DOUBLE_EQ(view->property("flux").toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(view->property("ultimateEnergy").toDouble(), 2.0);
    EXPECT_EQ(view->property("preheatDuration").toULongLong(), 4000u);
    EXPECT_TRUE(view->property("isDualMono").toBool());
    const QVariantList areas = view->property("areaList").toList();
    view->endDraw();
    ASSERT_EQ(areas.size(), 1);
    const QVariantMap area = areas[0].toMap();
    EXPECT_FLOAT_EQ(area["x0"].toFloat(), 0.1f);
    EXPECT_FLOAT_EQ(area["y1"].toFloat(), 0.8f);
    EXPECT_FLOAT_EQ(area["width"].toFloat(), 0.3f);
    EXPECT_FLOAT_EQ(area["height"].toFloat(), 0.6f);
    // The area record carries no audio level: the area reads as the bottom of the range.
    EXPECT_FLOAT_EQ(area["audioBrightness"].toFloat(), 0.0f);
}

// Each music-analyser report goes out as the message of the same meaning.
class DebugClientAsMusicDebugger : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TestQt::EnsureGuiApplication());
        configuration = Config::CreateDefaultConfiguration(folder.path().toStdString());
        client = std::make_shared<AudioDebugClient>(configuration, [] { return std::optional<double>(21.25); });
        client->SetServerPort(receiver.Port());
        client->connect("127.0.0.1");
        ASSERT_TRUE(TestQt::RunEventsUntil([&] { return client->GetServerConnectionState() == 2; }));
        ASSERT_TRUE(receiver.WaitForBytes(29));  // the settings come first
        debugger = client;
    }
    void TearDown() override {
        if (client) client->disconnect();
    }
    // The message sent for the last report.
    std::vector<uint8_t> Last(size_t messages) {
        EXPECT_TRUE(TestQt::RunEventsUntil([&] { return receiver.Messages().size() >= messages; }));
        const auto all = receiver.Messages();
        return all.size() >= messages ? all[messages - 1] : std::vector<uint8_t>{};
    }

    QTemporaryDir folder;
    DebugStreamServer receiver;
    std::shared_ptr<Config::Configuration> configuration;
    std::shared_ptr<AudioDebugClient> client;
    std::shared_ptr<Audio::IMusicAnalyserDebugger> debugger;
};

TEST_F(DebugClientAsMusicDebugger, EveryReportIsSentWithItsValues) {
    debugger->OnAnalyserSettings(40.0f, 4000.0f, 440.0f, 21.25);
    auto message = Last(2);
    ASSERT_EQ(message.size(), 29u);
    EXPECT_EQ(message[0], 0);
    EXPECT_EQ(ReadAt<float>(message, 17), 440.0f);
    EXPECT_EQ(ReadAt<double>(message, 21), 21.25);

    std::vector<std::unique_ptr<float[]>> bands;
    for (float base : {1.0f, 10.0f}) {
        bands.push_back(std::make_unique<float[]>(3));
        for (int i = 0; i < 3; ++i) bands.back()[i] = base + static_cast<float>(i);
    }
    debugger->OnBandSignals(bands, 3);
    message = Last(3);
    ASSERT_EQ(message.size(), 21u + 4u * 2u * 3u);
    EXPECT_EQ(message[0], 1);
    EXPECT_EQ(ReadAt<uint64_t>(message, 9), 2u);
    EXPECT_EQ(ReadAt<uint32_t>(message, 17), 3u);
    EXPECT_EQ(ReadAt<float>(message, 21 + 4 * 3), 10.0f);
    EXPECT_EQ(ReadAt<float>(message, 21 + 4 * 5), 12.0f);

    debugger->OnBandLevels({0.5f, 0.75f}, 2.0f);
    message = Last(4);
    ASSERT_EQ(message.size(), 21u + 8u);
    EXPECT_EQ(message[0], 2);
    EXPECT_EQ(ReadAt<float>(message, 9), 2.0f);
    EXPECT_EQ(ReadAt<float>(message, 25), 0.75f);

    debugger->OnChannelOutput(2, {1, 0}, {0, 1}, {0.1f}, {0.2f, 0.3f, 0.4f}, 0.6f, 0.7f, 0.03);
    message = Last(5);
    ASSERT_EQ(message.size(), 45u + 8u * 2u + 4u * (1u + 3u));
    EXPECT_EQ(message[0], 3);
    EXPECT_EQ(ReadAt<float>(message, 9), 0.6f);
    EXPECT_EQ(ReadAt<float>(message, 13), 0.7f);
    EXPECT_EQ(ReadAt<double>(message, 17), 0.03);
    EXPECT_EQ(ReadAt<uint32_t>(message, 25), 2u);
    EXPECT_EQ(ReadAt<int32_t>(message, 29), 1);   // the current mapping
    EXPECT_EQ(ReadAt<int32_t>(message, 37), 0);   // the target mapping
    EXPECT_EQ(ReadAt<int32_t>(message, 41), 1);

    debugger->OnPeakLevel(0.9f, 0.45f);
    message = Last(6);
    ASSERT_EQ(message.size(), 17u);
    EXPECT_EQ(message[0], 4);
    EXPECT_EQ(ReadAt<float>(message, 9), 0.9f);
    EXPECT_EQ(ReadAt<float>(message, 13), 0.45f);

    debugger->OnEvents(true, false, 0.3f, 0.8f);
    message = Last(7);
    ASSERT_EQ(message.size(), 19u);
    EXPECT_EQ(message[0], 5);
    EXPECT_EQ(message[9], 1);
    EXPECT_EQ(message[10], 0);

    debugger->OnColorRecords({{0.1f, 0.2f, 0.3f}}, {{0.4f, 0.5f, 0.6f}});
    message = Last(8);
    ASSERT_EQ(message.size(), 17u + 24u);
    EXPECT_EQ(message[0], 6);
    EXPECT_EQ(ReadAt<float>(message, 17 + 12), 0.4f);

    debugger->OnBandFrequencies({440.0f, 880.0f});
    message = Last(9);
    ASSERT_EQ(message.size(), 17u + 8u);
    EXPECT_EQ(message[0], 7);
    EXPECT_EQ(ReadAt<float>(message, 21), 880.0f);
}

}  // namespace
}  // namespace Corvane::test
