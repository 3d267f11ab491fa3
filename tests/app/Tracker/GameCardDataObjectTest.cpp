#include <gtest/gtest.h>

#include <QQmlContext>
#include <QQmlEngine>
#include <QVariant>

#include <functional>
#include <memory>

#include "Source/Tracker/GameCardDataObject.h"
#include "Source/UI/AdapterDataObject.h"
#include "tests/common/qt/GuiApplication.h"
#include "tests/common/qt/SignalRecorder.h"

using Corvane::AdapterDataObject;
using Corvane::GameCardDataObject;
using Corvane::ProcessToTrack;
using Names = std::vector<std::string>;

namespace {

std::shared_ptr<ProcessToTrack> RecordOfGame() {
    auto record = std::make_shared<ProcessToTrack>();
    record->cardId = 7;
    record->iconSource = "image://Icon/space-racer";
    record->gameTitle = "Caf\xC3\xA9 Racer \xE2\x98\x95";
    record->enabled = true;
    record->preset = 2;
    record->gamePreset = 1;
    record->isSandboxedGame = true;
    record->entertainmentAreaIdx = -1;
    record->aiSelectedAdapter = 0;
    record->aiEffectIntensity = 1;
    return record;
}

class UiGameCardDataObject : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TestQt::EnsureGuiApplication());
        MakeCard();
    }
    // A new card over a new record, in a context where nothing is published yet.
    void MakeCard() {
        card.reset();
        context = std::make_unique<QQmlContext>(TestQt::SharedQmlEngine()->rootContext());
        record = RecordOfGame();
        card = std::make_unique<GameCardDataObject>(record, context.get());
    }
    void TearDown() override {
        card.reset();
        qDeleteAll(adapters);
    }

    // Publishes the adapter list as the settings controller does: row 0 the automatic choice.
    void PublishAdapters(std::initializer_list<uint32_t> ids) {
        QList<QObject*> rows;
        for (uint32_t id : ids) {
            adapters.append(new AdapterDataObject(id, QString("adapter %1").arg(id)));
            rows.append(adapters.back());
        }
        context->setContextProperty("modelAdapterList", QVariant::fromValue(rows));
    }

    std::unique_ptr<QQmlContext> context;
    std::shared_ptr<ProcessToTrack> record;
    std::unique_ptr<GameCardDataObject> card;
    QList<QObject*> adapters;
};

struct PropertyWrite {
    const char* property;
    QVariant current;
    QVariant changed;
    const char* signal;
};

TEST_F(UiGameCardDataObject, QmlWritesStoreInTheSharedRecordAndNotifyOnlyOnChange) {
    const PropertyWrite writes[] = {
        {"gameTitle", QString::fromUtf8("Caf\xC3\xA9 Racer \xE2\x98\x95"), QString("Dungeon Crawl"), "GameTitleChanged"},
        {"enabled", true, false, "EnabledChanged"},
        {"preset", 2, 3, "PresetChanged"},
        {"gamePreset", 1, 0, "GamePresetChanged"},
        {"audioEnabled", false, true, "AudioEnabledChanged"},
        {"disableFullScreenOptimization", false, true, "DisableFullScreenOptimizationChanged"},
        {"entertainmentAreaIdx", -1, 2, "EntertainmentAreaIdxChanged"},
        {"aiDetectGameEventsEnabled", false, true, "AIDetectGameEventsEnabledChanged"},
        {"aiEffectIntensity", 1, 3, "AIEffectIntensityChanged"},
    };
    for (const PropertyWrite& write : writes) {
        SCOPED_TRACE(write.property);
        TestQt::SignalRecorder recorder(card.get());
        ASSERT_TRUE(card->setProperty(write.property, write.current));
        EXPECT_TRUE(recorder.Names().empty()) << "the value it already has changes nothing";

        ASSERT_TRUE(card->setProperty(write.property, write.changed));
        EXPECT_EQ(recorder.Names(), Names{write.signal});
        // A second card over the same record (the tracker's view) sees the new value.
        GameCardDataObject trackerView(record, nullptr);
        EXPECT_EQ(trackerView.property(write.property), write.changed);
    }
    EXPECT_EQ(record->gameTitle, "Dungeon Crawl");
    EXPECT_EQ(record->entertainmentAreaIdx, 2);
}

TEST_F(UiGameCardDataObject, TrackerOwnedFieldsAreReadOnlyAndTextsComeFromUtf8) {
    EXPECT_EQ(card->property("gameTitle").toString(), QString::fromUtf8("Caf\xC3\xA9 Racer \xE2\x98\x95"));
    EXPECT_EQ(card->property("iconSource").toString(), "image://Icon/space-racer");
    EXPECT_EQ(card->property("cardId").toInt(), 7);
    EXPECT_TRUE(card->property("isSandboxedGame").toBool());

    TestQt::SignalRecorder recorder(card.get());
    EXPECT_FALSE(card->setProperty("iconSource", "image://Icon/other"));
    EXPECT_FALSE(card->setProperty("cardId", 8));
    EXPECT_FALSE(card->setProperty("isSandboxedGame", false));
    EXPECT_TRUE(recorder.Names().empty());
    EXPECT_EQ(record->cardId, 7u);
    EXPECT_TRUE(record->isSandboxedGame);
}

TEST_F(UiGameCardDataObject, SelectedAdapterReadsAsThePositionOfTheRecordsAdapterInTheList) {
    struct Case {
        const char* name;
        std::function<void()> publish;
        uint64_t storedAdapter;
        int expectedPosition;
    };
    const Case cases[] = {
        {"no list published", [] {}, 2, 0},
        {"list published as null", [&] { context->setContextProperty("modelAdapterList", QVariant()); }, 2, 0},
        {"not a list", [&] { context->setContextProperty("modelAdapterList", 5); }, 2, 0},
        {"adapter in the list", [&] { PublishAdapters({0, 1, 2, 3}); }, 2, 2},
        {"automatic choice", [&] { PublishAdapters({0, 1, 2, 3}); }, 0, 0},
        {"adapter no longer offered", [&] { PublishAdapters({0, 1, 2}); }, 3, 0},
        {"rows that are no objects are skipped but keep their place",
         [&] {
             adapters.append(new AdapterDataObject(2, "CPU and GPU"));
             context->setContextProperty("modelAdapterList",
                                         QVariantList{QString("2"), 2, QVariant::fromValue<QObject*>(adapters.back())});
         },
         2, 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        MakeCard();
        test.publish();
        record->aiSelectedAdapter = test.storedAdapter;
        EXPECT_EQ(card->property("aiSelectedAdapter").toInt(), test.expectedPosition);
    }
}

TEST_F(UiGameCardDataObject, SelectingAnAdapterStoresItsIdAndIgnoresPositionsTheListDoesNotHold) {
    TestQt::SignalRecorder recorder(card.get());
    card->setProperty("aiSelectedAdapter", 1);
    EXPECT_TRUE(recorder.Names().empty()) << "without a list nothing can be chosen";

    PublishAdapters({0, 1, 3});
    for (int outside : {-1, 3, 100}) {
        card->setProperty("aiSelectedAdapter", outside);
    }
    card->setProperty("aiSelectedAdapter", 0);
    EXPECT_TRUE(recorder.Names().empty()) << "outside the list, or the adapter the record already has";
    EXPECT_EQ(record->aiSelectedAdapter, 0u);

    card->setProperty("aiSelectedAdapter", 2);
    EXPECT_EQ(recorder.Names(), Names{"AISelectedAdapterChanged"});
    EXPECT_EQ(record->aiSelectedAdapter, 3u) << "the record keeps the adapter's id, not its position";
    EXPECT_EQ(card->property("aiSelectedAdapter").toInt(), 2);

    recorder.Clear();
    context->setContextProperty("modelAdapterList", QVariantList{QString("CPU only"), 1});
    card->setProperty("aiSelectedAdapter", 1);
    EXPECT_TRUE(recorder.Names().empty()) << "a row that is no object holds no adapter";
    EXPECT_EQ(record->aiSelectedAdapter, 3u);

    GameCardDataObject withoutContext(record, nullptr);
    TestQt::SignalRecorder contextless(&withoutContext);
    withoutContext.setProperty("aiSelectedAdapter", 0);
    EXPECT_TRUE(contextless.Names().empty());
    EXPECT_EQ(withoutContext.property("aiSelectedAdapter").toInt(), 0);
}

}  // namespace
