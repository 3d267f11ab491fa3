#pragma once

#include <QAbstractListModel>
#include <QList>

#include "Source/Config/SceneSequence.h"
#include "Source/UI/SceneDataObject.h"

namespace Corvane {

// The scene cards of the selected area's zone, the create-scene card always last. Owns its cards.
// Every change of order made by the user or by the bridge is reported as the list of scene ids of
// all cards but the last.
class SceneCardListlModel : public QAbstractListModel {
    Q_OBJECT
public:
    using SceneIdList = Core::Config::List<Core::Config::Scalar<std::string>>;

    enum Role {
        IdxRole = Qt::UserRole + 1,
        LabelRole,
        ImageSrcRole,
        AppBackgroundSrcRole,
        LeftGradientColorRole,
        MiddleGradientColorRole,
        RightGradientColorRole,
        ColorPickerDataRole,
        CreateNewRole,
        WasEditedRole,
        DynamicRole,
    };

    explicit SceneCardListlModel(QObject* parent = nullptr);
    ~SceneCardListlModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void moveElement(int aTargetIndex, int aSourceIndex);
    Q_INVOKABLE void beginCardDrag() {}
    Q_INVOKABLE void endCardDrag() { EmitCardsOrder(); }

    // Takes ownership of the card; -1 or a position past the end appends.
    void AddCard(SceneDataObject* card, int position, bool sendOrder);
    // Positions outside the list are ignored.
    void RemoveCard(int position, bool sendOrder);
    void EmitCardsOrder();
    SceneDataObject* FindByIdx(int idx) const;
    SceneDataObject* At(int position) const;
    void Clear();
    // Puts the cards into the order of the stored ids and cleans the list: ids without a card and
    // repeated ids leave it, ids of cards it lacks are appended. The last card never moves.
    void ApplyOrder(SceneIdList& sequence);

signals:
    void CardsOrderChanged(const Corvane::SceneCardListlModel::SceneIdList& aSceneSequenceList);

private:
    void MoveRow(int source, int target);

    QList<SceneDataObject*> mCards;
};

}  // namespace Corvane

Q_DECLARE_METATYPE(Corvane::SceneCardListlModel*)
