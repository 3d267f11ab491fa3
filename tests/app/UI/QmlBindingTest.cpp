#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>

#include "Source/UI/SceneCardController.h"
#include "UiFakes.h"
#include "tests/common/qt/GuiApplication.h"

// The scene lists as the QML screens bind to them: properties of the published rows and the
// controller's flags, re-evaluated when the lists are published again.
TEST(UiQmlBinding, SceneListsReachQmlBindings) {
    ASSERT_TRUE(TestQt::EnsureGuiApplication());
    QTemporaryDir folder;
    auto host = std::make_shared<UiTest::FakeSceneHost>(folder.path().toStdString());
    auto lightApi = std::make_shared<UiTest::FakeSceneLightApi>();
    auto scene = std::make_shared<qirstream::Scene>();
    scene->SetId(std::string(8, 'a') + "-0000-4000-8000-" + std::string(12, 'a'));
    scene->SetName("Movie night");
    lightApi->SetScenes(std::make_shared<qirstream::SceneList>(qirstream::SceneList{scene}));
    auto executor = std::make_shared<Util::Executor>();

    QQmlContext context(TestQt::SharedQmlEngine()->rootContext());
    Corvane::SceneCardController controller;
    controller.Init(&context, host, lightApi, executor);

    QQmlComponent component(TestQt::SharedQmlEngine());
    component.setData(R"(
        import QtQml 2.15
        QtObject {
            property int builtIns: modelScene.length + modelEntertainmentScene.length
            property string firstLabel: modelScene.length > 0 ? modelScene[0].label : ""
            property bool loading: sceneCardController.loading
        }
    )", QUrl());
    std::unique_ptr<QObject> view(component.create(&context));
    ASSERT_NE(view, nullptr) << component.errorString().toStdString();
    EXPECT_EQ(view->property("builtIns").toInt(), 0);

    auto area = std::make_unique<Corvane::AreaDataObject>(0, "group", "Area", true, 1, 1.0f, 1.0f, "", true, false);
    controller.CreateInitialCardList(*area);
    EXPECT_TRUE(view->property("loading").toBool());
    ASSERT_TRUE(UiTest::PumpUntil(*executor, [&] { return !controller.GetLoading(); }));
    EXPECT_FALSE(view->property("loading").toBool());
    EXPECT_EQ(view->property("builtIns").toInt(), 10);
    EXPECT_EQ(view->property("firstLabel").toString(), "L-Daylight");
    EXPECT_EQ(controller.GetCardModel()->rowCount(), 2);
    view.reset();
}
