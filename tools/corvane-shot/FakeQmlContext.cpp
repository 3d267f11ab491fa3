#include "tools/corvane-shot/FakeQmlContext.h"
#include "Source/UI/Quick/CustomQuickWindow.h"
#include "Source/UI/Quick/SoftwareGlow.h"
#include "Source/UI/Quick/SoftwarePlate.h"
#include "Source/UI/Quick/WheelPixels.h"
#include "tools/corvane-shot/FakeCaptureFrames.h"
#include "tools/corvane-shot/FakeWheelPlacement.h"

#include <QtQml/qqml.h>
#include <QColor>
#include <QDebug>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

#include "Source/Tracker/AIDebugImage.h"
#include "Source/Tracker/GameCardDataObject.h"
#include "Source/UI/AdapterDataObject.h"
#include "Source/UI/CaptureDebugImage.h"
#include "Source/UI/SceneCardData.h"
#include "Source/UI/SceneDataObject.h"
#include "Source/UI/UIType.h"

namespace CorvaneShot {

namespace {

const char* const kAreaNames[] = {"Living room", "Cinema corner", "Desk", "Kitchen"};
// The five built-in music palettes, then one of the user's.
const char* const kPaletteNames[] = {"HappyEnergetic",     "HappyCalm", "MelancholicCalm",
                                     "MelancholicEnergic", "Neutral",   "userDefined"};

}  // namespace

FakeQmlContext::FakeQmlContext(QQmlEngine& engine, QObject* parent)
    : QObject(parent), mEngine(engine), mContext(engine.rootContext()) {
    Corvane::UIType::Register();
    Corvane::CustomQuickWindow::Register();
    Corvane::SoftwareGlow::Register();
    Corvane::SoftwarePlate::Register();
    Corvane::WheelPixels::Register();
    // The painted items of the developer windows, under the names those windows import.
    qmlRegisterType<Corvane::CaptureDebugImage>("CaptureDebugImage", 1, 0, "CorvaneCaptureDebugImage");
    qmlRegisterType<Corvane::AIDebugImage>("AIDebugImage", 1, 0, "CorvaneAIDebugImage");

    mTarvo = Create("FakeTarvo.qml");
    mContext->setContextProperty("tarvo", mTarvo);
    mContext->setContextProperty("settings", Create("FakeSettings.qml"));
    mContext->setContextProperty("generalPreferences", Create("FakeGeneralPreferences.qml"));
    mContext->setContextProperty("usrmsg", Create("FakeUserMessages.qml"));
    mContext->setContextProperty("musicConfig", Create("FakeMusicConfig.qml"));
    mContext->setContextProperty("sceneCardController", Create("FakeSceneCardController.qml"));
    mContext->setContextProperty("fakeCaptureFrames", new FakeCaptureFrames(this));

    QVariantList areas;
    int index = 0;
    for (const char* name : kAreaNames) {
        QObject* area = Create("FakeArea.qml");
        area->setProperty("index", index++);
        area->setProperty("name", QString::fromUtf8(name));
        areas.append(QVariant::fromValue(area));
    }
    mContext->setContextProperty("modelEntertainmentArea", areas);

    // The message history: plain rows as the message manager publishes them.
    QVariantList week;
    week.append(QVariantMap{
        {"msgId", "7"},
        {"title", "New scenes are here"},
        {"description", "Ten new scenes for your evenings. <a href='https://www.dravlen.example/scenes'>Read more</a>"},
        {"date", "12/14/2026"}});
    week.append(QVariantMap{{"msgId", "8"},
                            {"title", "Tip: background lighting"},
                            {"description", "Keep a soft glow while you play."},
                            {"date", "12/15/2026"}});
    QVariantList month;
    month.append(QVariantMap{
        {"msgId", "3"}, {"title", "Welcome"}, {"description", "Thanks for using Corvane."}, {"date", "11/30/2026"}});
    mContext->setContextProperty("modelWeekMessage", week);
    mContext->setContextProperty("modelMonthMessage", month);

    QVariantList audioDevices;
    audioDevices.append(
        QVariantMap{{"title", "Default system output"}, {"name", "Default system output"}, {"icon", ""}});
    audioDevices.append(QVariantMap{{"title", "Default system input"}, {"name", "Default system input"}, {"icon", ""}});
    audioDevices.append(QVariantMap{{"title", "Music player"}, {"name", "Music player"}, {"icon", ""}});
    mContext->setContextProperty("modelAudioDevicesList", audioDevices);
    // The adapter rows as the settings controller builds them: the automatic choice first.
    QList<QObject*> adapters;
    adapters.append(new Corvane::AdapterDataObject(0, "Auto-detect the best adapter", this));
    adapters.append(new Corvane::AdapterDataObject(1, "CPU only", this));
    adapters.append(new Corvane::AdapterDataObject(2, "CPU and GPU", this));
    mContext->setContextProperty("modelAdapterList", QVariant::fromValue(adapters));
    mContext->setContextProperty("aiContentTracker", Create("FakeAIContentTracker.qml"));
    mContext->setContextProperty("audioDebug", Create("FakeAudioDebug.qml"));
    mContext->setContextProperty("audioDebugClient", Create("FakeAudioDebugClient.qml"));

    // The built-in and special scenes as the scene card controller publishes them, from the
    // program's own tables: small scenes in "modelScene", large ones in "modelEntertainmentScene".
    QVariantList scenes;
    QVariantList entertainmentScenes;
    for (const Corvane::SceneCardData& data : Corvane::BuiltInScenes()) {
        auto* scene = new Corvane::SceneDataObject(data, false);
        scene->setParent(this);
        (data.large ? entertainmentScenes : scenes).append(QVariant::fromValue<QObject*>(scene));
    }
    QVariantList specialScenes;
    for (const Corvane::SceneCardData& data : Corvane::SpecialScenes()) {
        auto* scene = new Corvane::SceneDataObject(data, false);
        scene->setParent(this);
        specialScenes.append(QVariant::fromValue<QObject*>(scene));
    }
    mContext->setContextProperty("modelScene", scenes);
    mContext->setContextProperty("modelEntertainmentScene", entertainmentScenes);
    mContext->setContextProperty("modelSpecialScene", specialScenes);
    mContext->setContextProperty("modelSceneCard", Create("FakeSceneCardModel.qml"));

    // The games the process tracker watches, as its own card objects over their records, and the
    // running applications it offers.
    QVariantList games;
    for (const char* title : {"Space Racer", "Dungeon Crawl"}) {
        auto record = std::make_shared<Corvane::ProcessToTrack>();
        record->cardId = static_cast<uint32_t>(games.size() + 1);
        record->gameTitle = title;
        record->enabled = true;
        record->preset = 2;
        record->aiSelectedAdapter = 2;
        auto* card = new Corvane::GameCardDataObject(record, mContext);
        card->setParent(this);
        games.append(QVariant::fromValue<QObject*>(card));
    }
    mContext->setContextProperty("modelGameCard", games);
    QVariantList processes;
    processes.append(QVariantMap{{"title", "Space Racer"},
                                 {"icon", ""},
                                 {"path", "/usr/games/space-racer"},
                                 {"sandboxTarget", ""},
                                 {"sandboxName", ""}});
    mContext->setContextProperty("modelProcess", processes);
    QVariantList gamePresets;
    // The names of the game capture options as the configuration holds them.
    for (const char* title : {"Games Default", "First Person Shooter", "MMORPG"}) {
        gamePresets.append(QVariantMap{{"title", title}});
    }
    mContext->setContextProperty("modelGamePreset", gamePresets);
    mContext->setContextProperty("processtracker", Create("FakeProcessTracker.qml"));

    QVariantList bridges;
    for (const char* name : {"Qir Bridge", "Upstairs bridge"}) {
        QObject* bridge = Create("FakeBridge.qml");
        bridge->setProperty("name", QString::fromUtf8(name));
        bridge->setProperty("current", bridges.isEmpty());
        bridges.append(QVariant::fromValue(bridge));
    }
    mContext->setContextProperty("modelBridge", bridges);

    // Palettes hold colours picked on the wheel: each colour where the wheel shows it.
    auto* wheel = new FakeWheelPlacement(this);
    mContext->setContextProperty("fakeWheel", wheel);
    QVariantList palettes;
    for (const char* name : kPaletteNames) {
        QObject* palette = Create("FakePalette.qml");
        palette->setProperty("name", QString::fromUtf8(name));
        const QVariantMap placed =
            wheel->placed({QVariantMap{{"color", palette->property("userDefinedColor")}}}).front().toMap();
        palette->setProperty("userDefinedColor", placed.value("color"));
        palette->setProperty("uv", placed.value("uv"));
        palettes.append(QVariant::fromValue(palette));
    }
    QObject* createCell = Create("FakePalette.qml");
    createCell->setProperty("name", QString());
    createCell->setProperty("createNewUserDefined", true);
    palettes.append(QVariant::fromValue(createCell));
    mContext->setContextProperty("modelColorPalette", palettes);
}

QObject* FakeQmlContext::Create(const QString& file) {
    QQmlComponent component(&mEngine, QUrl("qrc:/fakes/" + file));
    QObject* object = component.create(mContext);
    if (object == nullptr) {
        qFatal("%s", qPrintable(component.errorString()));
    }
    object->setParent(this);
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}

QString FakeQmlContext::Evaluate(const QString& statement, QObject* scope) {
    QQmlContext* context = scope != nullptr && qmlContext(scope) != nullptr ? qmlContext(scope) : mContext;
    QQmlExpression expression(context, scope, statement);
    expression.evaluate();
    return expression.hasError() ? expression.error().toString() : QString();
}

}  // namespace CorvaneShot
