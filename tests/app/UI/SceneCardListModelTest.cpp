#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "Source/UI/SceneCardListlModel.h"

using Corvane::SceneCardListlModel;
using Corvane::SceneDataObject;

namespace {

SceneDataObject* Card(int idx, const std::string& sceneId, bool createNew = false) {
    Corvane::SceneCardData data;
    data.idx = idx;
    data.label = QString::fromStdString(sceneId);
    auto* card = new SceneDataObject(data, createNew);
    card->SetSceneId(sceneId);
    return card;
}

std::vector<std::string> SceneIds(const SceneCardListlModel& model) {
    std::vector<std::string> ids;
    for (int i = 0; i < model.rowCount(); ++i) {
        ids.push_back(model.At(i)->GetSceneId());
    }
    return ids;
}

std::vector<std::string> Values(const SceneCardListlModel::SceneIdList& list) {
    std::vector<std::string> values;
    for (size_t i = 0; i < list.Size(); ++i) {
        values.push_back(list[i].Get());
    }
    return values;
}

class UiSceneCardListModel : public ::testing::Test {
protected:
    void Fill(const std::vector<std::string>& ids) {
        for (const std::string& id : ids) {
            model.AddCard(Card(nextIdx++, id), -1, false);
        }
        model.AddCard(Card(nextIdx++, "-1", true), -1, false);
    }

    SceneCardListlModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QSignalSpy orders{&model, &SceneCardListlModel::CardsOrderChanged};
    int nextIdx = 10;
};

}  // namespace

TEST_F(UiSceneCardListModel, AddBeforeTheCreateCardAndReportTheOrder) {
    Fill({"A", "B"});
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.AddCard(Card(nextIdx++, "C"), model.rowCount() - 1, true);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 2);
    EXPECT_EQ(SceneIds(model), (std::vector<std::string>{"A", "B", "C", "-1"}));
    ASSERT_EQ(orders.count(), 1);
    EXPECT_EQ(Values(orders[0][0].value<SceneCardListlModel::SceneIdList>()),
              (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(UiSceneCardListModel, OrderOfOnlyTheCreateCardIsEmpty) {
    Fill({});
    model.EmitCardsOrder();
    ASSERT_EQ(orders.count(), 1);
    EXPECT_EQ(orders[0][0].value<SceneCardListlModel::SceneIdList>().Size(), 0u);
}

TEST_F(UiSceneCardListModel, MoveElementAnnouncesQtDestinations) {
    Fill({"A", "B", "C", "D", "E", "F"});
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    model.moveElement(3, 3);
    model.moveElement(5, 2);
    model.moveElement(2, 5);
    model.moveElement(99, 0);
    model.moveElement(0, -1);
    ASSERT_EQ(moved.count(), 2);
    EXPECT_EQ(moved[0][4].toInt(), 6);
    EXPECT_EQ(moved[1][4].toInt(), 2);
    EXPECT_EQ(SceneIds(model), (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "-1"}));
    EXPECT_EQ(orders.count(), 0) << "the order is sent when the drag ends";
    model.endCardDrag();
    EXPECT_EQ(orders.count(), 1);
}

TEST_F(UiSceneCardListModel, ApplyOrderPlacesStoredIdsAndCleansTheSequence) {
    Fill({"A", "B", "C"});
    SceneCardListlModel::SceneIdList sequence;
    for (const char* id : {"B", "A", "X", "A"}) {
        sequence.Add(Core::Config::Scalar<std::string>(id, Core::Config::NoValidation<std::string>()));
    }
    model.ApplyOrder(sequence);
    EXPECT_EQ(SceneIds(model), (std::vector<std::string>{"B", "A", "C", "-1"}));
    EXPECT_EQ(Values(sequence), (std::vector<std::string>{"B", "A", "C"}));
}

TEST_F(UiSceneCardListModel, RolesReadAndWriteAsQmlUsesThem) {
    Fill({"A"});
    const QHash<int, QByteArray> roles = model.roleNames();
    EXPECT_EQ(roles.size(), 11);
    EXPECT_EQ(roles.value(258), "label");
    EXPECT_EQ(roles.value(266), "wasEdited");

    const QModelIndex first = model.index(0);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(model.setData(first, "A", 258));
    EXPECT_EQ(changed.count(), 0) << "the same label reports nothing";
    EXPECT_TRUE(model.setData(first, "Renamed", 258));
    EXPECT_EQ(model.data(first, 258).toString(), "Renamed");
    EXPECT_FALSE(model.setData(first, 99, 257));

    QSignalSpy edited(model.At(0), &SceneDataObject::WasEdited);
    EXPECT_TRUE(model.setData(first, true, 266));
    EXPECT_EQ(edited.count(), 1);
    EXPECT_FALSE(model.data(first, 266).toBool());

    changed.clear();
    const QVariantList picker{QVariantMap{{"color", QVariantList{"#00ff00"}}}};
    EXPECT_TRUE(model.setData(first, picker, 264));
    ASSERT_EQ(changed.count(), 4);
    std::vector<int> reported;
    for (const auto& call : changed) {
        reported.push_back(call[2].value<QList<int>>().front());
    }
    EXPECT_EQ(reported, (std::vector<int>{264, 261, 263, 262}));
    EXPECT_EQ(model.data(first, 261).value<QColor>(), QColor("#00ff00"));

    EXPECT_FALSE(model.data(model.index(5), 258).isValid());
    EXPECT_FALSE(model.data(first, 300).isValid());
    EXPECT_EQ(model.At(5), nullptr);
}

TEST_F(UiSceneCardListModel, RemoveAndClearDeleteTheirCards) {
    Fill({"A", "B"});
    QPointer<SceneDataObject> removed = model.At(0);
    QPointer<SceneDataObject> kept = model.At(1);
    model.RemoveCard(0, true);
    EXPECT_TRUE(removed.isNull());
    ASSERT_EQ(orders.count(), 1);
    EXPECT_EQ(Values(orders[0][0].value<SceneCardListlModel::SceneIdList>()), (std::vector<std::string>{"B"}));
    EXPECT_EQ(model.FindByIdx(11), kept.data());
    model.Clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(kept.isNull());
}
