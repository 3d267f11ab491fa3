#include "Source/Platform/ICoreAccess.h"
#include "Source/UI/QirSceneLightApi.h"
#include "Source/UI/SceneCardData.h"
#include "tests/common/app/AppFakes.h"

#include <gtest/gtest.h>

namespace Corvane {
namespace {

// Keeps what the scene screens asked the light API for.
class SceneRecordingLightApi : public test::FakeLightApi {
public:
    explicit SceneRecordingLightApi(test::Journal& journal) : FakeLightApi(journal) {}
    void CreateScene(const std::string& name, const Qir::SceneLightStates& states, const std::string& imageId) override {
        sceneName = name;
        sceneStates = states;
        sceneImage = imageId;
    }
    void CreatePaletteScene(const std::string& name, const std::vector<Qir::PaletteColor>& colours,
                            const std::string&) override {
        sceneName = name;
        palette = colours;
    }
    void SetLightGradient(const std::string& lightId, const Qir::Gradient& points) override {
        gradientLight = lightId;
        gradient = points;
    }

    std::string sceneName;
    std::string sceneImage;
    Qir::SceneLightStates sceneStates;
    std::vector<Qir::PaletteColor> palette;
    std::string gradientLight;
    Qir::Gradient gradient;
};

class LightApiCoreAccess : public Core::ICoreAccess {
public:
    std::weak_ptr<Core::ICoreHandler> GetCoreHandler() override { return {}; }
    std::shared_ptr<Util::IProcessExplorer> GetProcessExplorer() override { return {}; }
    std::shared_ptr<ScreenCapture::IMultiScreenCapturer> GetScreenCapturer() override { return {}; }
    std::shared_ptr<Graphics::IGraphicsDriver> GetGraphicsDriver() override { return {}; }
    std::shared_ptr<AudioCapture::IAudioCapturer> GetAudioCapturer() override { return {}; }
    std::shared_ptr<Core::Config::ICoreConfigProvider> GetConfiguration() override { return {}; }
    std::shared_ptr<Qir::IQirAPI> GetQirAPI() override { return lightApi; }
    std::shared_ptr<Util::Executor> GetExecutor() override { return {}; }
    std::shared_ptr<Audio::IAudioService> GetAudioService() override { return {}; }

    std::shared_ptr<Qir::IQirAPI> lightApi;
};

TEST(QirSceneLightApi, ScenesReachTheLightApiInItsOwnTerms) {
    test::Journal journal;
    auto lightApi = std::make_shared<SceneRecordingLightApi>(journal);
    auto core = std::make_shared<LightApiCoreAccess>();
    core->lightApi = lightApi;
    QirSceneLightApi scenes(core);

    SceneLightStates lights;
    lights["7"] = SceneLightState{80.0f, {{0.3f, 0.4f}, {0.5f, 0.2f}}, true};
    lights["9"] = SceneLightState{0.0f, {{0.1f, 0.1f}}, false};
    scenes.CreateZoneScene("Evening", lights, "image-3");
    EXPECT_EQ(lightApi->sceneName, "Evening");
    EXPECT_EQ(lightApi->sceneImage, "image-3");
    ASSERT_EQ(lightApi->sceneStates.size(), 2u);
    EXPECT_FLOAT_EQ(lightApi->sceneStates["7"].Brightness, 80.0f);
    EXPECT_EQ(lightApi->sceneStates["7"].Colors, (std::vector<std::pair<float, float>>{{0.3f, 0.4f}, {0.5f, 0.2f}}));
    EXPECT_TRUE(lightApi->sceneStates["7"].On);
    EXPECT_FALSE(lightApi->sceneStates["9"].On);

    scenes.CreateZoneSceneFromColors("Palette", {SceneLightColor{0.5f, 0.2f, 0.3f}}, "image-1");
    ASSERT_EQ(lightApi->palette.size(), 1u);
    EXPECT_FLOAT_EQ(lightApi->palette[0].Brightness, 0.5f);
    EXPECT_FLOAT_EQ(lightApi->palette[0].X, 0.2f);
    EXPECT_FLOAT_EQ(lightApi->palette[0].Y, 0.3f);

    scenes.SetLightGradient("4", {{0.1, 0.2}, {0.3, 0.4}});
    EXPECT_EQ(lightApi->gradientLight, "4");
    EXPECT_EQ(lightApi->gradient.size(), 2u);
}

TEST(QirSceneLightApi, WithoutALightApiNothingHappens) {
    auto core = std::make_shared<LightApiCoreAccess>();
    QirSceneLightApi scenes(core);
    EXPECT_EQ(scenes.GetZoneScenes(), nullptr);
    EXPECT_EQ(scenes.GetZoneLights(), nullptr);
    scenes.RecallScene("1");
    core.reset();
    EXPECT_EQ(scenes.GetZoneScenes(), nullptr) << "the core is gone";
}

}  // namespace
}  // namespace Corvane
