#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "Source/UI/SceneCardController.h"
#include "UiFakes.h"
#include "tests/common/qt/EventLoop.h"
#include "tests/common/qt/GuiApplication.h"
#include "tests/common/qt/SignalRecorder.h"

using Corvane::AreaDataObject;
using Corvane::SceneCardController;
using Corvane::SceneDataObject;

namespace {

std::string SceneId(char letter) {
    return std::string(8, letter) + "-0000-4000-8000-" + std::string(12, letter);
}

qirstream::LightPtr Light(const std::string& id, double r, double g, double b, bool on = true) {
    auto light = std::make_shared<qirstream::Light>();
    light->SetId(id);
    light->SetName("Lamp " + id);
    light->SetArchetype("round_bulb");
    light->SetColor(qirstream::Color(r, g, b));
    light->SetBrightness(80.0);
    light->SetOn(on);
    return light;
}

qirstream::ScenePtr Scene(char letter, const std::string& name, bool withLights = true) {
    auto scene = std::make_shared<qirstream::Scene>();
    scene->SetId(SceneId(letter));
    scene->SetName(name);
    if (withLights) {
        scene->SetLights(std::make_shared<qirstream::LightList>(
            qirstream::LightList{Light("l1", 1.0, 0.0, 0.0), Light("l2", 0.0, 0.0, 1.0)}));
    }
    return scene;
}

std::unique_ptr<AreaDataObject> Area(int index, const std::string& groupId, bool linked) {
    return std::make_unique<AreaDataObject>(index, groupId, "Area", true, 2, 1.0f, 1.0f, "", linked, false);
}

class UiSceneController : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TestQt::EnsureGuiApplication());
        ASSERT_TRUE(folder.isValid());
        host = std::make_shared<UiTest::FakeSceneHost>(folder.path().toStdString());
        context = std::make_unique<QQmlContext>(TestQt::SharedQmlEngine()->rootContext());
        controller = std::make_unique<SceneCardController>();
        tester = std::make_unique<QAbstractItemModelTester>(controller->GetCardModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        controller->Init(context.get(), host, lightApi, executor);
    }

    void TearDown() override {
        tester.reset();
        controller.reset();
        // Tasks still queued for a controller that is gone throw their objects away.
        UiTest::Drain(*executor);
    }

    void Build(const AreaDataObject& area) {
        controller->CreateInitialCardList(area);
        ASSERT_TRUE(UiTest::PumpUntil(*executor, [&] { return !controller->GetLoading(); }));
    }

    QList<QObject*> Published(const char* name) {
        return context.get()->contextProperty(name).value<QList<QObject*>>();
    }

    std::vector<std::string> CardIds() {
        std::vector<std::string> ids;
        auto* model = controller->GetCardModel();
        for (int i = 0; i < model->rowCount(); ++i) {
            ids.push_back(model->At(i)->GetSceneId());
        }
        return ids;
    }

    std::vector<std::string> StoredOrder(const std::string& groupId) {
        auto& sequences = host->configuration->GetAppConfig().GetSceneSequences();
        for (size_t i = 0; i < sequences.Size(); ++i) {
            if (sequences[i].GetEntertainmentGroupId() == groupId) {
                std::vector<std::string> ids;
                for (size_t j = 0; j < sequences[i].GetSequence().Size(); ++j) {
                    ids.push_back(sequences[i].GetSequence()[j].Get());
                }
                return ids;
            }
        }
        return {"<no entry>"};
    }

    void StoreOrder(const std::string& groupId, const std::vector<std::string>& ids) {
        Corvane::Config::SceneSequence sequence;
        sequence.SetEntertainmentGroupId(groupId);
        for (const std::string& id : ids) {
            sequence.GetSequence().Add(Core::Config::Scalar<std::string>(id, Core::Config::NoValidation<std::string>()));
        }
        host->configuration->GetAppConfig().GetSceneSequences().Add(sequence);
    }

    QTemporaryDir folder;
    std::shared_ptr<UiTest::FakeSceneHost> host;
    std::shared_ptr<UiTest::FakeSceneLightApi> lightApi = std::make_shared<UiTest::FakeSceneLightApi>();
    std::shared_ptr<Util::Executor> executor = std::make_shared<Util::Executor>();
    std::unique_ptr<QQmlContext> context;
    std::unique_ptr<SceneCardController> controller;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

}  // namespace

TEST_F(UiSceneController, UnlinkedAreaShowsOnlyTheBuiltInScenes) {
    lightApi->SetScenes(std::make_shared<qirstream::SceneList>(qirstream::SceneList{Scene('a', "Movie")}));
    EXPECT_EQ(host->warnings.size(), 1u);
    auto area = Area(0, "group-a", false);
    Build(*area);

    const QList<QObject*> scenes = Published("modelScene");
    const QList<QObject*> entertainment = Published("modelEntertainmentScene");
    ASSERT_EQ(scenes.size(), 4);
    ASSERT_EQ(entertainment.size(), 6);
    EXPECT_EQ(scenes[0]->thread(), QThread::currentThread()) << "objects made on the worker live on the GUI thread";
    EXPECT_EQ(Published("modelSpecialScene").size(), 1);
    EXPECT_EQ(controller->GetCardModel()->rowCount(), 0);
    EXPECT_EQ(host->configuration->GetAppConfig().GetSceneSequences().Size(), 0u);
    EXPECT_EQ(controller->GetScene(5, *area), entertainment[1]);
    EXPECT_EQ(controller->GetScene(12, *area), nullptr);
    EXPECT_EQ(host->scenesCountUpdates, 1);

    std::map<std::string, std::vector<Corvane::SceneLightColor>> lightData;
    controller->GetSceneLightData(lightData);
    EXPECT_EQ(lightData.size(), 10u);
}

TEST_F(UiSceneController, LinkedAreaListsBridgeScenesInTheStoredOrder) {
    lightApi->SetScenes(std::make_shared<qirstream::SceneList>(
        qirstream::SceneList{Scene('a', "Movie"), Scene('b', "Dinner", false), Scene('c', "Party")}));
    StoreOrder("group-a", {SceneId('c'), "gone", SceneId('a'), SceneId('c')});
    StoreOrder("group-other", {});
    TestQt::SignalRecorder recorder(controller.get());

    auto area = Area(1, "group-a", true);
    Build(*area);

    EXPECT_EQ(CardIds(), (std::vector<std::string>{SceneId('c'), SceneId('a'), SceneId('b'), "-1"}));
    EXPECT_EQ(StoredOrder("group-a"), (std::vector<std::string>{SceneId('c'), SceneId('a'), SceneId('b')}));
    auto& sequences = host->configuration->GetAppConfig().GetSceneSequences();
    ASSERT_EQ(sequences.Size(), 2u);
    EXPECT_EQ(sequences[1].GetEntertainmentGroupId(), "group-a") << "every build moves the area's entry last";
    EXPECT_EQ(recorder.Names().front(), "LoadingChanged");

    auto* model = controller->GetCardModel();
    const SceneDataObject* dinner = model->At(2);
    EXPECT_EQ(dinner->GetLeftGradientColor(), QColor(255, 255, 255, 255)) << "a scene without lights stays white";
    const SceneDataObject* create = model->At(3);
    EXPECT_TRUE(create->GetCreateNew());
    EXPECT_EQ(create->GetMiddleGradientColor(), QColor(0, 0, 0, 255));
    EXPECT_GE(model->At(0)->GetIdx(), 10);
    EXPECT_EQ(controller->GetScene(model->At(0)->GetIdx(), *area), model->At(0));

    // A drag ends: the new order is stored for the area.
    model->moveElement(0, 2);
    model->endCardDrag();
    EXPECT_EQ(StoredOrder("group-a"), (std::vector<std::string>{SceneId('b'), SceneId('c'), SceneId('a')}));

    // The same area again changes nothing.
    recorder.Clear();
    controller->CreateInitialCardList(*area);
    EXPECT_TRUE(recorder.Names().empty());
}

TEST_F(UiSceneController, LinkedZoneWithoutScenesShowsOnlyTheCreateCard) {
    lightApi->SetScenes(std::make_shared<qirstream::SceneList>());
    Build(*Area(0, "group-a", true));
    EXPECT_EQ(CardIds(), (std::vector<std::string>{"-1"}));
    EXPECT_EQ(StoredOrder("group-a"), (std::vector<std::string>{}));
}

TEST_F(UiSceneController, FastAreaSwitchKeepsEachAreasOrderAndNeverMixesCards) {
    lightApi->SetScenes(std::make_shared<qirstream::SceneList>(
        qirstream::SceneList{Scene('a', "One", false), Scene('b', "Two", false)}));
    StoreOrder("group-a", {SceneId('b'), SceneId('a')});
    StoreOrder("group-b", {SceneId('a'), SceneId('b')});

    auto areaA = Area(0, "group-a", true);
    auto areaB = Area(1, "group-b", true);
    // Both builds are queued before either delivers anything.
    controller->CreateInitialCardList(*areaA);
    controller->CreateInitialCardList(*areaB);
    ASSERT_TRUE(UiTest::PumpUntil(*executor, [&] { return !controller->GetLoading(); }));
    UiTest::Drain(*executor);

    EXPECT_EQ(CardIds(), (std::vector<std::string>{SceneId('a'), SceneId('b'), "-1"}));
    EXPECT_EQ(StoredOrder("group-a"), (std::vector<std::string>{SceneId('b'), SceneId('a')}));
    EXPECT_EQ(StoredOrder("group-b"), (std::vector<std::string>{SceneId('a'), SceneId('b')}));
    EXPECT_EQ(Published("modelScene").size(), 4);

    Build(*areaA);
    EXPECT_EQ(CardIds(), (std::vector<std::string>{SceneId('b'), SceneId('a'), "-1"}));
}

TEST_F(UiSceneController, NewScenesGetNumberedNamesAndTheAddButtonComesBack) {
    UiTest::EnglishTranslator english;
    QCoreApplication::installTranslator(&english);
    lightApi->SetLights(std::make_shared<qirstream::LightList>(qirstream::LightList{Light("l1", 1.0, 1.0, 1.0)}));
    const QVariantList picker = controller->getNewSceneColorPickerData();
    ASSERT_EQ(picker.size(), 1);

    for (int i = 0; i < 10; ++i) {
        controller->createNewScene("", false, picker);
    }
    controller->createNewScene("My scene", true, picker);
    controller->createNewScene("Typed but not edited", false, picker);
    UiTest::Drain(*executor);
    QCoreApplication::removeTranslator(&english);

    std::vector<std::string> created;
    for (const std::string& call : lightApi->Calls()) {
        if (call.rfind("CreateZoneScene ", 0) == 0) {
            created.push_back(call);
        }
    }
    ASSERT_EQ(created.size(), 12u);
    EXPECT_EQ(created[0], "CreateZoneScene Scene 01 ");
    EXPECT_EQ(created[8], "CreateZoneScene Scene 09 ");
    EXPECT_EQ(created[9], "CreateZoneScene Scene 10 ");
    EXPECT_EQ(created[10], "CreateZoneScene My scene ");
    EXPECT_EQ(created[11], "CreateZoneScene Scene 11 ");
    EXPECT_EQ(lightApi->created.count("l1"), 1u);
    EXPECT_TRUE(controller->GetCreatingNewScene());

    // The bridge reports its new list.
    lightApi->SetScenes(std::make_shared<qirstream::SceneList>());
    controller->UpdateSceneCards();
    EXPECT_FALSE(controller->GetCreatingNewScene());

    // The bridge never reports: the flag is cleared after the time-out.
    controller->SetCreatingNewSceneTimeout(20);
    controller->createNewScene("", false, picker);
    EXPECT_TRUE(controller->GetCreatingNewScene());
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return !controller->GetCreatingNewScene(); }, std::chrono::seconds(5)));
}

TEST_F(UiSceneController, BridgeChangesUpdateRemoveAndAddCards) {
    lightApi->SetScenes(std::make_shared<qirstream::SceneList>(
        qirstream::SceneList{Scene('a', "One"), Scene('b', "Two")}));
    Build(*Area(0, "group-a", true));
    ASSERT_EQ(CardIds().size(), 3u);
    const QVariantList oldPicker = controller->GetCardModel()->At(0)->GetColorPickerData();

    lightApi->SetScenes(std::make_shared<qirstream::SceneList>(
        qirstream::SceneList{Scene('a', "One renamed"), Scene('c', "Three")}));
    controller->UpdateSceneCards();

    EXPECT_EQ(CardIds(), (std::vector<std::string>{SceneId('a'), SceneId('c'), "-1"}));
    auto* model = controller->GetCardModel();
    EXPECT_EQ(model->At(0)->GetLabel(), "One renamed");
    EXPECT_EQ(model->At(0)->GetColorPickerData(), oldPicker) << "unchanged lights keep the user's droplets";
    EXPECT_EQ(StoredOrder("group-a"), (std::vector<std::string>{SceneId('a'), SceneId('c')}));
}

// A bridge report gives a card the droplets of its scene's new lights, and leaves those of a card
// whose scene kept its lights as they are.
TEST_F(UiSceneController, NewLightsOfAKnownSceneGiveItsCardNewDroplets) {
    const auto kept = Scene('a', "Kept");
    const auto changed = Scene('b', "Changed");
    lightApi->SetScenes(std::make_shared<qirstream::SceneList>(qirstream::SceneList{kept, changed}));
    Build(*Area(0, "group-a", true));
    controller->UpdateSceneCards();
    auto* model = controller->GetCardModel();
    const QVariantList keptPicker = model->At(0)->GetColorPickerData();
    const QVariantList oldPicker = model->At(1)->GetColorPickerData();

    changed->SetLights(std::make_shared<qirstream::LightList>(
        qirstream::LightList{Light("l1", 0.0, 1.0, 0.0), Light("l2", 1.0, 1.0, 0.0)}));
    controller->UpdateSceneCards();

    EXPECT_TRUE(model->At(0)->GetColorPickerData().isSharedWith(keptPicker));
    const QVariantList newPicker = model->At(1)->GetColorPickerData();
    ASSERT_EQ(newPicker.size(), 2);
    EXPECT_NE(newPicker, oldPicker);
    EXPECT_EQ(newPicker[0].toMap().value("rawColor").value<QColor>(), QColor(0, 255, 0));
}

// A card's droplets list its scene's lights in the order the bridge keeps them, when the card is
// made and when the scene's lights change, whatever the order of the area's lamps; a new scene's
// droplets list the lamps in theirs.
TEST_F(UiSceneController, DropletsListTheScenesLightsInTheScenesOrder) {
    const auto lights = [](std::initializer_list<const char*> ids) {
        auto list = std::make_shared<qirstream::LightList>();
        for (const char* id : ids)
            list->push_back(Light(id, 1.0, 0.0, 0.0));
        return list;
    };
    const auto ids = [](const QVariantList& data) {
        std::string text;
        for (const QVariant& entry : data)
            text += entry.toMap().value("id").toString().toStdString() + " ";
        return text;
    };
    lightApi->SetLights(lights({"l1", "l2", "l3"}));
    const auto scene = Scene('a', "One");
    scene->SetLights(lights({"l2", "l3", "l1"}));
    lightApi->SetScenes(std::make_shared<qirstream::SceneList>(qirstream::SceneList{scene}));
    Build(*Area(0, "group-a", true));
    auto* model = controller->GetCardModel();
    ASSERT_EQ(CardIds().size(), 2u);
    EXPECT_EQ(ids(model->At(0)->GetColorPickerData()), "l2 l3 l1 ") << "as made";

    scene->SetLights(lights({"l3", "l1", "l2"}));
    controller->UpdateSceneCards();
    EXPECT_EQ(ids(model->At(0)->GetColorPickerData()), "l3 l1 l2 ") << "after the bridge's report";

    EXPECT_EQ(ids(controller->getNewSceneColorPickerData()), "l1 l2 l3 ") << "a new scene";
}

TEST_F(UiSceneController, PlaySceneWarnsOnceAndAlwaysRecallsDynamically) {
    lightApi->SetScenes(std::make_shared<qirstream::SceneList>(qirstream::SceneList{Scene('a', "One")}));
    Build(*Area(0, "group-a", true));
    const int idx = controller->GetCardModel()->At(0)->GetIdx();

    QMetaObject::invokeMethod(controller.get(), "playScene", Q_ARG(int, idx));
    QMetaObject::invokeMethod(controller.get(), "playScene", Q_ARG(int, idx));
    QMetaObject::invokeMethod(controller.get(), "stopScene", Q_ARG(int, idx));
    QMetaObject::invokeMethod(controller.get(), "deleteScene", Q_ARG(int, idx));
    QMetaObject::invokeMethod(controller.get(), "setScene", Q_ARG(int, 999));

    EXPECT_EQ(host->shownWarnings, (std::vector<int>{0}));
    const std::string id = SceneId('a');
    EXPECT_EQ(lightApi->Calls(), (std::vector<std::string>{"RecallDynamicScene " + id, "RecallDynamicScene " + id,
                                                           "RecallScene " + id, "DeleteScene " + id}));
}

TEST_F(UiSceneController, LivePreviewAndEditedCardsReachTheLights) {
    lightApi->SetScenes(std::make_shared<qirstream::SceneList>(qirstream::SceneList{Scene('a', "One")}));
    Build(*Area(0, "group-a", true));

    QMetaObject::invokeMethod(controller.get(), "colorChanged", Q_ARG(QString, "l1"),
                              Q_ARG(QList<QColor>, QList<QColor>{QColor("red")}));
    QMetaObject::invokeMethod(controller.get(), "colorChanged", Q_ARG(QString, "l2"),
                              Q_ARG(QList<QColor>, (QList<QColor>{QColor("red"), QColor("blue")})));
    QMetaObject::invokeMethod(controller.get(), "colorChanged", Q_ARG(QString, "l3"), Q_ARG(QList<QColor>, {}));
    QMetaObject::invokeMethod(controller.get(), "onOffChanged", Q_ARG(QString, "l1"), Q_ARG(bool, false));

    auto* model = controller->GetCardModel();
    model->setData(model->index(0), true, Corvane::SceneCardListlModel::WasEditedRole);
    const std::string id = SceneId('a');
    EXPECT_EQ(lightApi->Calls(),
              (std::vector<std::string>{"SetLightColor l1", "SetLightGradient l2 2", "SetLightOn l1 off",
                                        "UpdateScene " + id + " One 2", "RecallScene " + id}));
}

TEST_F(UiSceneController, CancelPutsTheSnapshotBack) {
    lightApi->SetLights(std::make_shared<qirstream::LightList>(qirstream::LightList{Light("l1", 1.0, 0.5, 0.0)}));
    controller->getNewSceneColorPickerData();
    lightApi->SetLights(nullptr);
    EXPECT_TRUE(controller->getNewSceneColorPickerData().isEmpty());
    controller->cancelNewScene();
    const auto calls = lightApi->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rfind("SetLightColorAndBrightness l1 ", 0), 0u);
}

TEST_F(UiSceneController, BuiltInScenesAreWrittenToANewlyLinkedZone) {
    controller->LinkScenesToZone(QVariantList{true, false, true});
    const auto calls = lightApi->Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "CreateZoneSceneFromColors L-Daylight 1 " + Corvane::BuiltInScenes()[0].imageId);
}

TEST(UiSceneControllerWithoutServices, BuildsBuiltInsWithoutALightApi) {
    ASSERT_TRUE(TestQt::EnsureGuiApplication());
    QTemporaryDir folder;
    auto host = std::make_shared<UiTest::FakeSceneHost>(folder.path().toStdString());
    auto executor = std::make_shared<Util::Executor>();
    SceneCardController controller;
    controller.Init(nullptr, host, nullptr, executor);
    auto area = Area(0, "group-a", true);
    controller.CreateInitialCardList(*area);
    ASSERT_TRUE(UiTest::PumpUntil(*executor, [&] { return !controller.GetLoading(); }));
    EXPECT_NE(controller.GetScene(0, *area), nullptr);
    controller.UpdateSceneCards();
    controller.playScene(10);
    EXPECT_TRUE(controller.getNewSceneColorPickerData().isEmpty());
}

// At shut-down the controller goes while its build still waits on the worker. The build must not
// keep the executor: the controller's release is the last one and stops the executor right there,
// dropping the build, instead of leaving that to the build on the executor's own worker.
TEST(UiSceneControllerShutdown, ReleasingTheControllerWithItsBuildQueuedReleasesTheExecutor) {
    ASSERT_TRUE(TestQt::EnsureGuiApplication());
    QTemporaryDir folder;
    auto host = std::make_shared<UiTest::FakeSceneHost>(folder.path().toStdString());
    auto lightApi = std::make_shared<UiTest::FakeSceneLightApi>();
    lightApi->SetScenes(std::make_shared<qirstream::SceneList>(qirstream::SceneList{Scene('a', "Evening")}));
    auto executor = std::make_shared<Util::Executor>();
    const std::weak_ptr<Util::Executor> weak = executor;
    // Holds the worker until the executor is gone (or the time is up), so the build stays queued.
    executor->QueueAsyncTask([weak] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!weak.expired() && std::chrono::steady_clock::now() < end) {
            std::this_thread::yield();
        }
    });

    auto controller = std::make_unique<SceneCardController>();
    controller->Init(nullptr, host, lightApi, executor);
    executor.reset();
    auto area = Area(0, "group-a", true);
    controller->CreateInitialCardList(*area);
    EXPECT_TRUE(controller->GetLoading());

    controller.reset();
    EXPECT_TRUE(weak.expired()) << "the queued build still holds the executor";
}
