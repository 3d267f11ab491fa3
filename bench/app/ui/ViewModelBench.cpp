#include <benchmark/benchmark.h>

#include <QConicalGradient>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "Source/UI/AudioDebug.h"
#include "Source/UI/SceneCardController.h"
#include "Source/UI/ScenePickerData.h"
#include "tests/app/UI/UiFakes.h"

namespace {

// A colour wheel of the picker's size: hues around the centre.
QImage PickerWheel() {
    QImage image(624, 624, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QConicalGradient gradient(312, 312, 0);
    for (int i = 0; i <= 6; ++i) {
        gradient.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 255, 255));
    }
    painter.setBrush(gradient);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(0, 0, 624, 624);
    return image;
}

qirstream::LightList Lights(int count, int points) {
    qirstream::LightList lights;
    for (int i = 0; i < count; ++i) {
        auto light = std::make_shared<qirstream::Light>("l" + std::to_string(i), qirstream::Location(), "Lamp", "m",
                                                        "a", true, true, points);
        light->SetColor(qirstream::Color((i % 3) / 2.0, ((i + 1) % 3) / 2.0, ((i + 2) % 3) / 2.0));
        qirstream::Colors gradient;
        for (int p = 0; p < points; ++p) {
            gradient.emplace_back(p % 2, 0.5, (p + 1) % 2);
        }
        light->SetGradient(gradient);
        lights.push_back(light);
    }
    return lights;
}

// Making the picker data of a new scene card: one pass over the wheel for all droplets.
void BM_PickerDataOfScene(benchmark::State& state) {
    const Corvane::ScenePickerData picker(PickerWheel());
    const qirstream::LightList lights = Lights(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(picker.Build(lights, {}));
    }
}
BENCHMARK(BM_PickerDataOfScene)->Args({10, 0})->Args({10, 5})->Unit(benchmark::kMillisecond);

// An update from the bridge whose colours did not change: the stored droplets are reused.
void BM_PickerDataReused(benchmark::State& state) {
    const Corvane::ScenePickerData picker(PickerWheel());
    const qirstream::LightList lights = Lights(10, 0);
    const QVariantList stored = picker.Build(lights, {}).data;
    for (auto _ : state) {
        benchmark::DoNotOptimize(picker.Build(lights, stored));
    }
}
BENCHMARK(BM_PickerDataReused)->Unit(benchmark::kMicrosecond);

// A bridge report on the scene list of a zone with this many scenes, of which none changed: what
// the cards cost the GUI thread for every event-stream message that touches the zone's scenes.
void BM_SceneCardsBridgeReport(benchmark::State& state) {
    QTemporaryDir folder;
    auto host = std::make_shared<UiTest::FakeSceneHost>(folder.path().toStdString());
    auto lightApi = std::make_shared<UiTest::FakeSceneLightApi>();
    auto scenes = std::make_shared<qirstream::SceneList>();
    for (int i = 0; i < state.range(0); ++i) {
        char id[40];
        std::snprintf(id, sizeof(id), "5ce0e000-0000-4000-8000-%012d", i);
        auto scene = std::make_shared<qirstream::Scene>();
        scene->SetId(id);
        scene->SetName("Scene " + std::to_string(i));
        scene->SetLights(std::make_shared<qirstream::LightList>(Lights(3, 0)));
        scenes->push_back(scene);
    }
    lightApi->SetScenes(scenes);
    Corvane::SceneCardController controller;
    controller.Init(nullptr, host, lightApi, nullptr);
    controller.SetPickerImage(PickerWheel());
    controller.UpdateSceneCards();
    for (auto _ : state) {
        controller.UpdateSceneCards();
    }
}
BENCHMARK(BM_SceneCardsBridgeReport)->Arg(500)->Arg(1430)->Unit(benchmark::kMillisecond);

// The analysis thread's energy report to the audio debug view (without an executor: no signal).
void BM_AudioDebugEnergyReport(benchmark::State& state) {
    Corvane::AudioDebug debug(nullptr);
    for (auto _ : state) {
        debug.OnEnergyData(0.5f, 1.0f, 2.0f, 0.25f, 0.1f, 0.2f, 100, 10000, false);
    }
}
BENCHMARK(BM_AudioDebugEnergyReport);

}  // namespace
