#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <cfloat>

#include "Source/Config/Configuration.h"
#include "Source/Config/DefaultConfiguration.h"
#include "Source/Config/MusicConfig.h"
#include "Source/Music/MusicConfigurator.h"
#include "Source/UI/AppUtil.h"
#include "tests/common/qt/GuiApplication.h"
#include "tests/common/qt/SignalRecorder.h"

using Corvane::ColorPaletteDataObject;
using Corvane::MusicConfigurator;

namespace {

class FakeListener : public Corvane::IMusicConfigListener {
public:
    void ReloadMusicConfig() override { ++musicReloads; }
    void ReloadPalettes() override { ++paletteReloads; }
    int musicReloads = 0;
    int paletteReloads = 0;
};

class FakeHost : public Corvane::IMusicConfiguratorHost {
public:
    void TrackEvent(unsigned int eventId) override { events.push_back(eventId); }
    int GetColorPaletteIndex() override { return paletteIndex; }
    void SetColorPaletteIndex(int index) override { paletteIndex = index; }
    std::shared_ptr<Corvane::IMusicConfigListener> GetMusicConfig() override { return listener; }
    std::shared_ptr<FakeListener> listener = std::make_shared<FakeListener>();
    std::vector<unsigned int> events;
    int paletteIndex = 0;
};

class UiMusicConfigurator : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TestQt::EnsureGuiApplication());
        configuration = Corvane::Config::CreateDefaultConfiguration(folder.path().toStdString());
        context = std::make_unique<QQmlContext>(TestQt::SharedQmlEngine()->rootContext());
    }
    void Start() {
        configurator.Init(context.get(), configuration);
        configurator.OnAppIsInitialized(host);
    }
    QList<QObject*> Palettes() {
        return context.get()->contextProperty("modelColorPalette").value<QList<QObject*>>();
    }
    std::vector<int> Indexes() {
        std::vector<int> indexes;
        for (QObject* entry : Palettes()) {
            indexes.push_back(entry->property("index").toInt());
        }
        return indexes;
    }
    Core::Config::MusicConfig& Music() { return configuration->GetCoreConfig().GetAppMode().GetMusic(); }
    void CreatePalette(const QColor& color) {
        QVariantList colors{color, color, QColor(0, 0, 0), QColor(0, 0, 0), QColor(0, 0, 0)};
        QVariantList uvs{QPointF(0.1, 0.2), 0.5, QPointF(), QPointF(), QPointF()};
        QMetaObject::invokeMethod(&configurator, "createNewPalette", Q_ARG(QVariantList, colors),
                                  Q_ARG(QVariantList, uvs));
    }

    QTemporaryDir folder;
    std::shared_ptr<Corvane::Config::Configuration> configuration;
    std::unique_ptr<QQmlContext> context;
    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
    MusicConfigurator configurator;
};

struct ClampCase {
    const char* property;
    QVariant written;
    QVariant read;
};

}  // namespace

TEST_F(UiMusicConfigurator, WritesAreClampedByTheConfigurationAndReachTheAnalysis) {
    Start();
    const std::vector<ClampCase> cases = {
        {"minorEventThresholdAlphaUp", 0.5f, 0.5f},  {"minorEventThresholdAlphaUp", 2.0f, 1.0f},
        {"minorEventThresholdAlphaUp", -1.0f, 0.0f}, {"minorEventThresholdScaleMin", 0.0f, 0.0f},
        {"anchorPitch", 200, 143},                   {"anchorPitch", 0, 1},
        {"maxFF", 150, 130},                         {"lpfPeakValueHistorySize", 5000, 1000},
        {"highOutputGain", 2.5f, 2.5f},              {"intenseChannelAlphaUp", 3.0f, 1.0f},
        {"useLAB", true, true},
    };
    for (const ClampCase& item : cases) {
        SCOPED_TRACE(std::string(item.property) + " " + item.written.toString().toStdString());
        ASSERT_TRUE(configurator.setProperty(item.property, item.written));
        EXPECT_EQ(configurator.property(item.property), item.read);
    }
    EXPECT_EQ(Music().GetChildAs<Core::Config::Scalar<float>>("MinorEventThresholdScaleMin").Get(), FLT_MIN);
    EXPECT_EQ(host->listener->musicReloads, static_cast<int>(cases.size()));
    EXPECT_FLOAT_EQ(Music().GetPresets()[2].GetOutputGain(), 2.5f);
}

TEST_F(UiMusicConfigurator, WritesBeforeInitialisationOnlyChangeTheConfiguration) {
    configurator.Init(nullptr, configuration);
    configurator.setProperty("bpfGain", 3.0f);
    EXPECT_FLOAT_EQ(Music().GetBPFGain(), 3.0f);
    configurator.OnAppIsInitialized(host);
    EXPECT_EQ(host->listener->musicReloads, 0);
}

// The program's hub hands the host over once the application is initialised; not before.
TEST_F(UiMusicConfigurator, TheHubsInitialisationConnectsTheAnalysis) {
    configurator.Init(context.get(), configuration, &Corvane::AppUtil::Instance(), host);
    CreatePalette(QColor(255, 0, 0));
    EXPECT_EQ(host->listener->paletteReloads, 0);
    emit Corvane::AppUtil::Instance().AppIsInitialized(nullptr);
    CreatePalette(QColor(0, 255, 0));
    configurator.setProperty("bpfGain", 3.0f);
    EXPECT_EQ(host->listener->paletteReloads, 1);
    EXPECT_EQ(host->listener->musicReloads, 1);
}

TEST_F(UiMusicConfigurator, LightChannelCountReportsOnlyChanges) {
    Start();
    TestQt::SignalRecorder recorder(&configurator);
    configurator.setProperty("lightChannelCount", 0);
    EXPECT_TRUE(recorder.Names().empty());
    configurator.setProperty("lightChannelCount", 12);
    EXPECT_EQ(configurator.property("lightChannelCount").toInt(), 10);
    EXPECT_EQ(host->events, std::vector<unsigned int>{93});
    EXPECT_EQ(recorder.Names(), std::vector<std::string>{"LightMaxChannelCountChanged"});
    configurator.setProperty("anchorPitch", 100);
    configurator.ResetToDefaults();
    EXPECT_EQ(configurator.property("lightChannelCount").toInt(), 0);
    EXPECT_EQ(configurator.property("anchorPitch").toInt(), 100);
}

TEST_F(UiMusicConfigurator, DeveloperModeAnnouncesEveryTuningValue) {
    configuration->GetAppConfig().SetDeveloperMode(true);
    configurator.Init(nullptr, configuration);
    TestQt::SignalRecorder recorder(&configurator);
    configurator.OnAppIsInitialized(host);
    const auto names = recorder.Names();
    EXPECT_EQ(names.size(), 55u);
    EXPECT_EQ(names.front(), "MinorEventThresholdScaleMinChanged");
    EXPECT_EQ(names[1], "MajorEventThresholdAlphaUpReductionTimeChanged");
    EXPECT_EQ(recorder.Count("LightMaxChannelCountChanged"), 0u);
}

TEST_F(UiMusicConfigurator, FreshListHasTheBuiltInsAndTheCreateEntry) {
    Start();
    EXPECT_EQ(Indexes(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(Palettes().back()->property("createNewUserDefined").toBool());
    EXPECT_EQ(Palettes()[0]->property("name").toString(), "HappyEnergetic");
}

TEST_F(UiMusicConfigurator, CreatingStoresFiveColoursAndOffersTheNextCreateEntry) {
    Start();
    CreatePalette(QColor(255, 0, 0));
    ASSERT_EQ(Music().GetPalettes().Size(), 1u);
    const auto& stored = Music().GetPalettes()[0];
    ASSERT_EQ(stored.GetColours().Size(), 15u);
    ASSERT_EQ(stored.GetPickerPositions().Size(), 10u);
    EXPECT_EQ(stored.GetColours()[3].Get(), 255u);
    EXPECT_EQ(stored.GetColours()[14].Get(), 0u);
    EXPECT_FLOAT_EQ(stored.GetPickerPositions()[1].Get(), 0.2f);
    EXPECT_FLOAT_EQ(stored.GetPickerPositions()[2].Get(), 0.0f) << "a plain number is no position";
    EXPECT_EQ(Indexes(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(host->listener->paletteReloads, 1);

    const QVariantList four{1, 2, 3, 4};
    const QVariantList five{1, 2, 3, 4, 5};
    QMetaObject::invokeMethod(&configurator, "createNewPalette", Q_ARG(QVariantList, four), Q_ARG(QVariantList, five));
    EXPECT_EQ(Music().GetPalettes().Size(), 1u);
}

TEST_F(UiMusicConfigurator, PaletteOfGreysIsRefusedSoListAndStoreStayInStep) {
    Start();
    auto* entry = static_cast<ColorPaletteDataObject*>(Palettes().back());
    entry->SetCreateNewUserDefined(false);
    CreatePalette(QColor(128, 128, 128));
    EXPECT_EQ(Music().GetPalettes().Size(), 0u);
    EXPECT_TRUE(entry->GetCreateNewUserDefined());
    EXPECT_EQ(Palettes().size(), 6);
}

TEST_F(UiMusicConfigurator, DeletingKeepsTheSelectedPaletteSelected) {
    for (int i = 0; i < 5; ++i) {
        Core::Config::List<Core::Config::Scalar<unsigned int>> colours;
        for (unsigned int value : {static_cast<unsigned int>(i * 40), 10u, 200u}) {
            colours.Add(Core::Config::Scalar<unsigned int>(value, Core::Config::NoValidation<unsigned int>()));
        }
        Music().GetPalettes().Add(Core::Config::Palette(colours, {}));
    }
    Start();
    EXPECT_EQ(Palettes().size(), 10) << "five user palettes: no create entry";

    host->paletteIndex = 7;
    configurator.deletePalette(7);
    EXPECT_EQ(host->paletteIndex, 6);
    EXPECT_EQ(Indexes(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(Palettes().back()->property("createNewUserDefined").toBool());

    host->paletteIndex = 8;
    configurator.deletePalette(5);
    EXPECT_EQ(host->paletteIndex, 7);
    host->paletteIndex = 5;
    configurator.deletePalette(6);
    EXPECT_EQ(host->paletteIndex, 5);
    EXPECT_EQ(Music().GetPalettes().Size(), 2u);

    configurator.deletePalette(4);
    configurator.updatePalette(3, {}, {});
    configurator.deletePalette(99);
    EXPECT_EQ(Music().GetPalettes().Size(), 2u);
}

// The synchroniser is made after the list is built and removes the stored palettes it cannot play:
// once the application is initialised the list shows those that remain, at the synchroniser's
// indexes.
TEST_F(UiMusicConfigurator, APaletteTheSynchroniserRemovedLeavesTheList) {
    for (unsigned int red : {0u, 200u}) {
        Core::Config::List<Core::Config::Scalar<unsigned int>> colours;
        for (unsigned int value : {red, 10u, 50u}) {
            colours.Add(Core::Config::Scalar<unsigned int>(value, Core::Config::NoValidation<unsigned int>()));
        }
        Music().GetPalettes().Add(Core::Config::Palette(colours, {}));
    }
    configurator.Init(context.get(), configuration);
    ASSERT_EQ(Palettes().size(), 8);
    Music().GetPalettes().Remove(0);
    configurator.OnAppIsInitialized(host);
    EXPECT_EQ(Indexes(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Palettes()[5]->property("userDefinedColor").toList()[0].value<QColor>(), QColor(200, 10, 50));
    EXPECT_TRUE(Palettes()[6]->property("createNewUserDefined").toBool());
}

TEST_F(UiMusicConfigurator, StoredValuesOutOfRangeShowAsInvalidColours) {
    Core::Config::List<Core::Config::Scalar<unsigned int>> colours;
    for (unsigned int value : {300u, 0u, 0u, 10u, 20u}) {
        colours.Add(Core::Config::Scalar<unsigned int>(value, Core::Config::NoValidation<unsigned int>()));
    }
    Core::Config::List<Core::Config::Scalar<float>> positions;
    for (float value : {0.1f, 0.2f, 0.3f}) {
        positions.Add(Core::Config::Scalar<float>(value, Core::Config::NoValidation<float>()));
    }
    Music().GetPalettes().Add(Core::Config::Palette(colours, positions));
    Start();
    const QVariantList shown = Palettes()[5]->property("userDefinedColor").toList();
    EXPECT_FALSE(shown[0].value<QColor>().isValid());
    EXPECT_EQ(shown[1].value<QColor>(), QColor(0, 0, 0));
    const QVariantList uv = Palettes()[5]->property("uv").toList();
    EXPECT_EQ(uv[0].toPointF(), QPointF(0.1f, 0.2f));
    EXPECT_EQ(uv[1].toPointF(), QPointF(0.5, 0.5));
}

TEST_F(UiMusicConfigurator, CursorCallsArePaired) {
    Start();
    QMetaObject::invokeMethod(&configurator, "setColorPickerCursor");
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    QMetaObject::invokeMethod(&configurator, "restoreCursor");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
