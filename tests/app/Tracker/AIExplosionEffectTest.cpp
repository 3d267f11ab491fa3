#include "Source/Config/DefaultConfiguration.h"
#include "Source/Graphics/BitmapAnalyser.h"
#include "Source/Light/Sync/ColorConversion.h"
#include "Source/Light/Sync/GamutCorrection.h"
#include "Source/Tracker/AIBrightnessFilter.h"
#include "Source/Tracker/AIExplosionEffect.h"
#include "Source/Tracker/AIExplosionEffectHelper.h"
#include "Source/UI/AppUtil.h"
#include "common/app/TestFrames.h"
#include "common/files/ScratchFolder.h"
#include "common/wait/Eventually.h"
#include "qirstream/effects/AreaEffect.h"
#include "qirstream/model/Group.h"
#include "qirstream/model/Light.h"
#include "qirstream/model/Location.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

namespace Corvane {
namespace {

using namespace std::chrono_literals;

// The stream's mixer as the effect sees it: a lock, the effects added, the selected group.
class FakeLightTarget : public IExplosionLightTarget {
public:
    void AcquireMixerLock() override { mixer.lock(); }
    void ReleaseMixerLock() override { mixer.unlock(); }
    void AddEffect(std::shared_ptr<qirstream::Effect> effect) override { effects.push_back(std::move(effect)); }
    std::shared_ptr<qirstream::Group> GetActiveGroup() override { return group; }

    // Reads an effect's state under the mixer lock, as the stream's renderer would.
    template <typename Reader>
    auto Read(Reader reader) {
        std::lock_guard<std::mutex> lock(mixer);
        return reader();
    }

    std::mutex mixer;
    std::vector<std::shared_ptr<qirstream::Effect>> effects;
    std::shared_ptr<qirstream::Group> group;
};

std::shared_ptr<qirstream::Group> GroupWithLightAt(double x, double y, double z, const std::string& id) {
    auto group = std::make_shared<qirstream::Group>();
    group->SetId(id);
    auto light = std::make_shared<qirstream::Light>();
    light->SetPosition(qirstream::Location(x, y, z));
    auto lights = std::make_shared<qirstream::LightList>();
    lights->push_back(light);
    group->SetLights(lights);
    return group;
}

AIDetection Box(int left, int top, int right, int bottom, float score = 0.9f, float threshold = 0.0f) {
    return AIDetection{left, top, right, bottom, 0, "", score, threshold, false};
}

using corvane::test::Eventually;

class AIExplosionEffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        configuration = Config::CreateDefaultConfiguration(folder.path());
        target->group = GroupWithLightAt(0, 0, 0, "group-1");  // a light in the centre box
        effect = std::make_shared<AIExplosionEffect>(target, configuration,
                                                     Graphics::BitmapAnalyser::Create(Graphics::BitmapAnalyserSettings{}),
                                                     AIColourConversions{}, nullptr);
    }

    std::vector<bool> ActiveAreas() {
        std::vector<bool> active;
        for (const auto& area : effect->GetAreas()) {
            active.push_back(area.active);
        }
        return active;
    }

    corvane::test::ScratchFolder folder;
    std::shared_ptr<Config::Configuration> configuration;
    std::shared_ptr<FakeLightTarget> target = std::make_shared<FakeLightTarget>();
    std::shared_ptr<AIExplosionEffect> effect;
    // The 320 x 320 model input: an orange flash on a dark background.
    std::shared_ptr<Graphics::IBitmap> bitmap =
        corvane::test::BitmapOf(corvane::test::SolidBuffer(320, 320, corvane::test::Bgra(250, 140, 20)));
};

TEST_F(AIExplosionEffectTest, DetectionsAreAssignedToTheScreenRegionsTheyFallIn) {
    struct Case {
        const char* what;
        std::vector<AIDetection> detections;
        std::vector<bool> active;
        std::vector<bool> unassigned;
    };
    const std::vector<Case> cases = {
        {"below its class threshold", {Box(0, 0, 60, 60, 0.2f, 0.5f)}, {false, false, false}, {true}},
        {"left quarter", {Box(0, 0, 60, 60)}, {true, false, false}, {false}},
        {"across two regions", {Box(48, 0, 112, 60)}, {true, true, false}, {false}},
        {"too small for the middle region", {Box(150, 150, 160, 160)}, {false, false, false}, {true}},
        {"mostly outside the right quarter", {Box(200, 0, 250, 60)}, {false, true, false}, {false}},
        {"none", {}, {false, false, false}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        AIResult result;
        result.detections = test.detections;
        effect->Apply(result, bitmap);
        EXPECT_EQ(ActiveAreas(), test.active);
        ASSERT_EQ(result.detections.size(), test.unassigned.size());
        for (std::size_t index = 0; index < test.unassigned.size(); ++index) {
            EXPECT_EQ(result.detections[index].unassigned, test.unassigned[index]);
        }
    }
}

TEST_F(AIExplosionEffectTest, EachRegionKeepsItsLargestDetectionTheFirstOnATie) {
    AIResult result;
    result.detections = {Box(100, 100, 140, 140), Box(180, 100, 220, 140), Box(120, 10, 200, 90)};
    effect->Apply(result, bitmap);
    const auto areas = effect->GetAreas();
    const auto& rect = areas[1].analysed[0].rect;
    EXPECT_FLOAT_EQ(rect.x1, 120.0f / 320.0f);  // the largest box
    EXPECT_TRUE(result.detections[0].unassigned == false);

    AIResult tie;
    tie.detections = {Box(100, 100, 140, 140), Box(180, 100, 220, 140)};
    effect->Apply(tie, bitmap);
    EXPECT_FLOAT_EQ(effect->GetAreas()[1].analysed[0].rect.x1, 100.0f / 320.0f);
}

TEST_F(AIExplosionEffectTest, AFlashRisesToFullOpacityInTheMeasuredColourThenFadesAndIsDisabled) {
    // An orange core in a dark box: a uniform box would leave no pixel outside the band.
    auto buffer = corvane::test::SolidBuffer(320, 320, corvane::test::Bgra(10, 10, 10));
    corvane::test::FillRect(*buffer, 10, 10, 60, 60, corvane::test::Bgra(250, 140, 20));
    bitmap = corvane::test::BitmapOf(buffer);
    AIResult result;
    result.detections = {Box(0, 0, 70, 70)};
    effect->Apply(result, bitmap);
    ASSERT_EQ(target->effects.size(), 3u);
    auto area = std::dynamic_pointer_cast<qirstream::AreaEffect>(target->effects[0]);
    ASSERT_TRUE(target->Read([&] { return area->IsEnabled(); }));
    ASSERT_TRUE(effect->IsWorkerRunning());
    EXPECT_TRUE(Eventually([&] { return effect->GetAreas()[0].opacity > 0.99f; }));
    const auto measured = effect->GetAreas()[0].target;
    EXPECT_GT(measured.r, 0.3f);  // orange mixed with the dark surroundings
    EXPECT_GT(measured.r, measured.g);
    EXPECT_GT(measured.g, measured.b);

    AIResult nothing;
    effect->Apply(nothing, bitmap);
    EXPECT_TRUE(Eventually([&] { return !target->Read([&] { return area->IsEnabled(); }); }));
    EXPECT_LE(effect->GetAreas()[0].opacity, 0.01f);
}

TEST_F(AIExplosionEffectTest, TheFlashEasesItsColourThroughLabFrameByFrame) {
    auto buffer = corvane::test::SolidBuffer(320, 320, corvane::test::Bgra(10, 10, 10));
    corvane::test::FillRect(*buffer, 10, 10, 60, 60, corvane::test::Bgra(40, 90, 250));
    bitmap = corvane::test::BitmapOf(buffer);
    AIResult result;
    result.detections = {Box(0, 0, 70, 70)};
    effect->Apply(result, bitmap);
    auto area = std::dynamic_pointer_cast<qirstream::AreaEffect>(target->effects[0]);
    ASSERT_TRUE(area);

    // Every frame shows the opacity of its logistic step n and the colour after n + 1 easing steps
    // from black in L*a*b* (record 0 at 60 frames a second: the rates per 1/30 s, squared).
    struct Shown {
        double opacity, red, green, blue;
    };
    std::map<int, Shown> byStep;
    // Sampled every millisecond, several times per frame.
    Eventually(
        [&] {
            const Shown shown = target->Read([&] {
                return Shown{area->GetA()->GetValue(), area->GetR()->GetValue(), area->GetG()->GetValue(),
                             area->GetB()->GetValue()};
            });
            if (shown.opacity > 0.005 && shown.opacity < 0.99) {
                byStep[static_cast<int>(std::lround(5.0 + std::log(shown.opacity / (1.0 - shown.opacity))))] = shown;
            }
            return byStep.size() >= 10;
        },
        5s, 1ms);
    ASSERT_GE(byStep.size(), 5u) << "the worker showed too few of the curve's first ten frames";

    const Graphics::AreaColor measured = effect->GetAreas()[0].target;
    float Lt = 0, at = 0, bt = 0;
    RGBToLab(measured, Lt, at, bt);
    ASSERT_GT(bt, -100.0f);
    ASSERT_LT(bt, -20.0f);  // a clear blue: the b axis carries it
    const float wL = 1.0f - std::pow(1.0f - 0.15f, 0.5f);
    const float wAB = 1.0f - std::pow(1.0f - 0.5f, 0.5f);
    for (const auto& [step, shown] : byStep) {
        SCOPED_TRACE(step);
        float L = 0, a = 0, b = 0;
        for (int frame = 0; frame <= step; ++frame) {
            L = L * (1 - wL) + Lt * wL;
            a = a * (1 - wAB) + at * wAB;
            b = b * (1 - wAB) + bt * wAB;
        }
        float X = 0, Y = 0, Z = 0;
        Qir::ColorConversion::LabToXyz(Qir::LabColor{L, a, b}, X, Y, Z);
        float red = 0, green = 0, blue = 0;
        XYZToRGB(X, Y, Z, GamutCorrectionIpt, red, green, blue);
        EXPECT_NEAR(shown.red, red, 1e-4);
        EXPECT_NEAR(shown.green, green, 1e-4);
        EXPECT_NEAR(shown.blue, blue, 1e-4);
    }
    // The colour starts near black and approaches the measured one: never a jump to it.
    const auto& [firstStep, first] = *byStep.begin();
    if (firstStep <= 2) {
        EXPECT_LT(first.blue, measured.b * 0.8);
    }
}

TEST_F(AIExplosionEffectTest, SwitchingOffDisablesTheFlashAtOnceAndStopsTheWorker) {
    AIResult result;
    result.detections = {Box(0, 0, 70, 70)};
    effect->Apply(result, bitmap);
    auto area = std::dynamic_pointer_cast<qirstream::AreaEffect>(target->effects[0]);
    effect->ToggleEnabled();
    EXPECT_FALSE(effect->IsEnabled());
    EXPECT_FALSE(effect->IsWorkerRunning());
    EXPECT_FALSE(target->Read([&] { return area->IsEnabled(); }));
    AIResult ignored;
    ignored.detections = {Box(0, 0, 70, 70)};
    effect->Apply(ignored, bitmap);  // while off nothing changes
    EXPECT_TRUE(ignored.detections[0].unassigned == false);
    EXPECT_FALSE(target->Read([&] { return area->IsEnabled(); }));
    effect->ToggleEnabled();
    EXPECT_TRUE(effect->IsEnabled());
    effect->Apply(result, bitmap);
    EXPECT_TRUE(effect->IsWorkerRunning());
}

TEST_F(AIExplosionEffectTest, IntensityOrGroupChangeReplacesTheAreaEffects) {
    AIResult result;
    effect->Apply(result, bitmap);
    ASSERT_EQ(target->effects.size(), 3u);
    effect->SetIntensity(1);
    effect->Apply(result, bitmap);
    ASSERT_EQ(target->effects.size(), 6u);
    for (int index = 0; index < 3; ++index) {
        // Under the mixer lock: the worker animates the new effects meanwhile.
        EXPECT_TRUE(target->Read([&] { return target->effects[index]->IsFinished(); }));
        EXPECT_FALSE(target->Read([&] { return target->effects[index + 3]->IsFinished(); }));
    }
    target->group = GroupWithLightAt(0, 0, 0, "group-2");
    effect->Apply(result, bitmap);
    EXPECT_EQ(target->effects.size(), 9u);
}

TEST_F(AIExplosionEffectTest, NoLightInTheCentreBoxSwitchesToTheAlternateAreas) {
    target->group = GroupWithLightAt(-0.9, 0, 0, "left-only");
    AIResult result;
    result.detections = {Box(150, 150, 250, 250)};
    effect->Apply(result, bitmap);
    ASSERT_EQ(target->effects.size(), 3u);
    // The alternate middle region covers the whole room, so the left light is inside it.
    auto middle = std::dynamic_pointer_cast<qirstream::AreaEffect>(target->effects[1]);
    ASSERT_TRUE(middle);
    ASSERT_EQ(middle->GetAreas()->size(), 1u);
    EXPECT_TRUE(middle->GetAreas()->front()->IsInArea(qirstream::Location(-0.9, 0, 0)));
}

TEST_F(AIExplosionEffectTest, StoppedSyncStopsTheWorkerAndTheNextResultRestartsIt) {
    AIResult result;
    result.detections = {Box(0, 0, 70, 70)};
    effect->Apply(result, bitmap);
    ASSERT_TRUE(effect->IsWorkerRunning());
    effect->OnStreamingChanged(false);
    EXPECT_FALSE(effect->IsWorkerRunning());
    effect->Apply(result, bitmap);
    EXPECT_TRUE(effect->IsWorkerRunning());
}

TEST_F(AIExplosionEffectTest, HelperStopsTheWorkerWhenTheProgramReportsThatSyncStopped) {
    AIExplosionEffectHelper helper(nullptr, effect, &AppUtil::Instance());
    AIResult result;
    result.detections = {Box(0, 0, 70, 70)};
    effect->Apply(result, bitmap);
    ASSERT_TRUE(effect->IsWorkerRunning());
    emit AppUtil::Instance().StreamingChanged(true);
    EXPECT_TRUE(effect->IsWorkerRunning());
    emit AppUtil::Instance().StreamingChanged(false);
    EXPECT_FALSE(effect->IsWorkerRunning());
}

TEST(AIBrightnessFilter, BandIsTheUpperMiddleOfTheBoxsBrightnessRange) {
    auto buffer = corvane::test::SolidBuffer(100, 100, corvane::test::Bgra(0, 0, 0));
    corvane::test::FillRect(*buffer, 50, 0, 100, 100, corvane::test::Bgra(200, 200, 200));
    auto bitmap = corvane::test::BitmapOf(buffer);
    ASSERT_TRUE(bitmap->Lock());
    AIBrightnessFilter filter(0.5f, 0.85f);
    Graphics::AnalyzedArea area;
    area.rect = {0, 0, 1, 1};
    filter.Init(bitmap, area, 1000);
    EXPECT_EQ(filter.GetLow(), 100u);
    EXPECT_EQ(filter.GetHigh(), 170u);
    EXPECT_TRUE(filter.Reject(150, 150, 150));
    EXPECT_FALSE(filter.Reject(200, 200, 200));
    EXPECT_FALSE(filter.Reject(0, 0, 0));

    area.rect = {0, 0, 0.02f, 0.02f};  // under 3 pixels: the full band
    filter.Init(bitmap, area, 1000);
    EXPECT_EQ(filter.GetLow(), 0u);
    EXPECT_EQ(filter.GetHigh(), 255u);
    bitmap->Unlock();
}

}  // namespace
}  // namespace Corvane
