#include "AppControlsRig.h"

#include "Source/Config/SceneSequence.h"
#include "Source/UI/BridgeDataObject.h"
#include "Source/UI/UserMessageManager.h"
#include "qirstream/facade/Config.h"
#include "qirstream/facade/QirStream.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeSettings.h"
#include "qirstream/model/Group.h"

#include <QQmlEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSignalSpy>

namespace Corvane::test {
namespace {

// The SDK object as the forms read it: the bridges it knows and the active one.
class KnownBridgesStream : public qirstream::QirStream {
public:
    KnownBridgesStream() : qirstream::QirStream(std::make_shared<qirstream::Config>("app", "device", "", "en", "US")) {}
    ~KnownBridgesStream() override { ShutDown(true); }
    std::shared_ptr<qirstream::Bridge> GetActiveBridge() override { return active; }
    qirstream::BridgeListPtr GetKnownBridges() override { return known; }

    std::shared_ptr<qirstream::Bridge> active;
    qirstream::BridgeListPtr known = std::make_shared<qirstream::BridgeList>();
};

std::shared_ptr<qirstream::Bridge> MakeBridge(const std::string& id, bool vornV2) {
    auto bridge = std::make_shared<qirstream::Bridge>(vornV2 ? std::make_shared<qirstream::BridgeSettings>() : nullptr);
    bridge->SetId(id);
    bridge->SetName("Bridge " + id);
    bridge->SetAppId("this-program");
    if (vornV2) {
        bridge->SetSwversion("1999999999");
    }
    auto group = std::make_shared<qirstream::Group>();
    group->SetId("group-0");
    bridge->SetGroups(std::make_shared<qirstream::GroupList>(qirstream::GroupList{group}));
    bridge->SetSelectedGroup("group-0");
    return bridge;
}

// Areas owned by nobody, by this program and by another one; the first one is linked to a zone.
class FormsLightApi : public AreaLightApi {
public:
    using AreaLightApi::AreaLightApi;
    void GetAreas(int32_t& selectedIndex, std::vector<EntertainmentArea>& list) override {
        AreaLightApi::GetAreas(selectedIndex, list);
        if (list.size() < 3) return;
        list[0].LinkedZoneId = "zone-1";
        list[1].Owner = "this-program";
        list[1].OwnerDisplayName = "Corvane";
        list[2].Owner = "someone-else";
        list[2].OwnerDisplayName = "Other player";
    }
    std::shared_ptr<qirstream::QirStream> GetStream() override { return stream; }
    // The bridge has a zone over the lights of area 1.
    std::string FindAreaZone(int32_t index) override { return index == 1 ? "zone-9" : ""; }

    std::shared_ptr<KnownBridgesStream> stream = std::make_shared<KnownBridgesStream>();
};

class TarvoAppFormsTest : public AppControlsRig {
protected:
    void SetUp() override {
        AppControlsRig::SetUp();
        formsApi = std::make_shared<FormsLightApi>(fakes->journal);
        formsApi->areaCount = 3;
        fakes->lightApi = formsApi;
        areaApi = formsApi;
    }

    void Refresh() { ASSERT_TRUE(QMetaObject::invokeMethod(app.get(), "OnRefreshFormQirData")); }

    QList<QObject*> Model(const char* name) {
        // The lists are published on the engine that loaded the main window.
        QQmlEngine* engine = app->GetMainWindow() ? qmlEngine(app->GetMainWindow()) : nullptr;
        EXPECT_NE(engine, nullptr);
        return engine ? engine->rootContext()->contextProperty(name).value<QList<QObject*>>() : QList<QObject*>();
    }

    std::shared_ptr<FormsLightApi> formsApi;
};

TEST_F(TarvoAppFormsTest, OwnersAndZoneLinksOfTheAreasFollowTheBridge) {
    formsApi->stream->active = MakeBridge("b1", false);
    StartConnected();  // refreshes the forms and selects area 0
    Refresh();

    auto areas = Model("modelEntertainmentArea");
    ASSERT_EQ(areas.size(), 3);
    EXPECT_EQ(areas[0]->property("owner").toString(), "");
    EXPECT_EQ(areas[1]->property("owner").toString(), "");  // this program's own
    EXPECT_EQ(areas[2]->property("owner").toString(), "Other player");
    // A bridge without the version 2 API: list items are never linked, the selected area is.
    EXPECT_FALSE(areas[0]->property("linkedToZone").toBool());
    EXPECT_TRUE(SelectedArea().GetLinkedToZone());
    EXPECT_EQ(SelectedArea().GetIndex(), 0);

    formsApi->stream->active = MakeBridge("b1", true);
    Refresh();
    areas = Model("modelEntertainmentArea");
    ASSERT_EQ(areas.size(), 3);
    EXPECT_TRUE(areas[0]->property("linkedToZone").toBool());
}

TEST_F(TarvoAppFormsTest, WithoutASelectedGroupTheSelectedAreaIsReset) {
    formsApi->stream->active = MakeBridge("b1", true);
    StartConnected();
    ASSERT_EQ(SelectedArea().GetIndex(), 0);

    formsApi->stream->active->SetSelectedGroup("gone");
    Refresh();
    EXPECT_EQ(SelectedArea().GetIndex(), -1);
    EXPECT_EQ(SelectedArea().GetName(), "");
    EXPECT_EQ(Model("modelEntertainmentArea").size(), 3);
}

TEST_F(TarvoAppFormsTest, TheActiveBridgeIsListedFirstAndMarkedCurrent) {
    const auto active = MakeBridge("c", true);
    formsApi->stream->known->push_back(MakeBridge("a", true));
    formsApi->stream->known->push_back(MakeBridge("b", true));
    formsApi->stream->known->push_back(active);
    formsApi->stream->active = active;
    StartConnected();
    Refresh();

    const auto bridges = Model("modelBridge");
    ASSERT_EQ(bridges.size(), 3);
    QStringList order;
    for (QObject* bridge : bridges) order << bridge->property("id").toString();
    EXPECT_EQ(order, (QStringList{"c", "a", "b"}));
    EXPECT_TRUE(bridges[0]->property("current").toBool());
    EXPECT_FALSE(bridges[1]->property("current").toBool());
    EXPECT_FALSE(bridges[2]->property("current").toBool());
}

TEST_F(TarvoAppFormsTest, SceneSequencesOfVanishedAreasArePruned) {
    formsApi->stream->active = MakeBridge("b1", true);
    auto& sequences = configuration->GetAppConfig().GetSceneSequences();
    for (const char* group : {"group-0", "gone-1", "group-2", "gone-2"}) {
        Config::SceneSequence entry = sequences.Prototype();
        entry.SetEntertainmentGroupId(group);
        sequences.Add(entry);
    }
    StartConnected();
    Refresh();

    std::vector<std::string> kept;
    for (size_t index = 0; index < sequences.Size(); ++index) kept.push_back(sequences[index].GetEntertainmentGroupId());
    EXPECT_EQ(kept, (std::vector<std::string>{"group-0", "group-2"}));
}

TEST_F(TarvoAppFormsTest, StartingASearchTwiceAsksTheBridgeOnce) {
    StartConnected();
    app->setProperty("searching", false);
    // Scoped to the test: the search's connection procedure still reports after the test body.
    QSignalSpy changes(app.get(), &TarvoApp::SearchingChanged);
    const auto before = fakes->journal.Entries().size();

    app->setProperty("searching", true);
    app->setProperty("searching", true);

    const auto entries = fakes->journal.Entries();
    EXPECT_EQ(std::vector<std::string>(entries.begin() + static_cast<long>(before), entries.end()),
              std::vector<std::string>{"light: Connect async"});
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(app->property("bridgesFound").toInt(), -1);
}

TEST_F(TarvoAppFormsTest, LinkingToAnExistingZoneAndUnlinkingRunOnTheWorkerAndShowOnTheArea) {
    formsApi->stream->active = MakeBridge("b1", true);
    StartConnected();
    SelectedArea().SetLinkedToZone(false);

    QMetaObject::invokeMethod(app.get(), "linkEGToZone", Q_ARG(int, 0), Q_ARG(QVariantList, QVariantList()),
                              Q_ARG(std::string, std::string("zone-7")));
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return SelectedArea().GetLinkedToZone(); }));
    EXPECT_TRUE(fakes->journal.Has("light: LinkAreaToZone 0 'zone-7'"));
    EXPECT_TRUE(Model("modelEntertainmentArea")[0]->property("linkedToZone").toBool());

    QMetaObject::invokeMethod(app.get(), "unlinkEGFromZone", Q_ARG(int, 0));
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return !SelectedArea().GetLinkedToZone(); }));
    EXPECT_TRUE(fakes->journal.Has("light: DeleteAreaZone 0"));
    EXPECT_FALSE(Model("modelEntertainmentArea")[0]->property("linkedToZone").toBool());
}

TEST_F(TarvoAppFormsTest, SelectingAnAreaWithAMatchingZoneAsksOnceAndYesAdoptsThatZone) {
    formsApi->stream->active = MakeBridge("b1", true);
    StartConnected();
    QQmlEngine* engine = qmlEngine(app->GetMainWindow());
    ASSERT_NE(engine, nullptr);
    auto* messages = qobject_cast<UserMessageManager*>(engine->rootContext()->contextProperty("usrmsg").value<QObject*>());
    ASSERT_NE(messages, nullptr);
    std::vector<QString> questions;
    QObject::connect(messages, &UserMessageManager::YesNoMessageChanged,
                     [&] { questions.push_back(messages->GetYesNoMessage()); });

    ASSERT_TRUE(QMetaObject::invokeMethod(app.get(), "setSelectedArea", Q_ARG(int, 1)));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].contains("existing zone"));

    messages->onYesNoMessageAnswer(true);
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return SelectedArea().GetLinkedToZone(); }));
    EXPECT_TRUE(fakes->journal.Has("light: LinkAreaToZone 1 'zone-9'"));
    EXPECT_FALSE(fakes->journal.Has("light: LinkAreaToZone 1 ''"));
}

}  // namespace
}  // namespace Corvane::test
