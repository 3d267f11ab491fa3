#include "Source/UI/SceneCardListlModel.h"

#include <set>

namespace Corvane {

SceneCardListlModel::SceneCardListlModel(QObject* parent) : QAbstractListModel(parent) {
    qRegisterMetaType<SceneCardListlModel*>();
}

SceneCardListlModel::~SceneCardListlModel() {
    qDeleteAll(mCards);
}

int SceneCardListlModel::rowCount(const QModelIndex&) const {
    return static_cast<int>(mCards.size());
}

QVariant SceneCardListlModel::data(const QModelIndex& index, int role) const {
    const SceneDataObject* card = At(index.row());
    if (card == nullptr) {
        return QVariant();
    }
    switch (role) {
    case IdxRole:
        return card->GetIdx();
    case LabelRole:
        return card->GetLabel();
    case ImageSrcRole:
        return card->GetImageSrc();
    case AppBackgroundSrcRole:
        return card->GetAppBackgroundSrc();
    case LeftGradientColorRole:
        return card->GetLeftGradientColor();
    case MiddleGradientColorRole:
        return card->GetMiddleGradientColor();
    case RightGradientColorRole:
        return card->GetRightGradientColor();
    case ColorPickerDataRole:
        return card->GetColorPickerData();
    case CreateNewRole:
        return card->GetCreateNew();
    case WasEditedRole:
        return false;
    case DynamicRole:
        return card->GetData().dynamic;
    default:
        return QVariant();
    }
}

bool SceneCardListlModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    SceneDataObject* card = At(index.row());
    if (card == nullptr) {
        return false;
    }
    const QModelIndex changed = this->index(index.row());
    switch (role) {
    case LabelRole: {
        const QString label = value.toString();
        if (label != card->GetLabel()) {
            card->SetLabel(label);
            emit dataChanged(changed, changed, {LabelRole});
        }
        return true;
    }
    case ColorPickerDataRole: {
        const QVariantList pickerData = value.toList();
        if (pickerData != card->GetColorPickerData()) {
            card->SetColorPickerData(pickerData, false, false);
            emit dataChanged(changed, changed, {ColorPickerDataRole});
            emit dataChanged(changed, changed, {LeftGradientColorRole});
            emit dataChanged(changed, changed, {RightGradientColorRole});
            emit dataChanged(changed, changed, {MiddleGradientColorRole});
        }
        return true;
    }
    case WasEditedRole:
        card->SetWasEdited(value.toBool());
        emit dataChanged(changed, changed, {WasEditedRole});
        return true;
    default:
        return false;
    }
}

QHash<int, QByteArray> SceneCardListlModel::roleNames() const {
    return {
        {IdxRole, "idx"},
        {LabelRole, "label"},
        {ImageSrcRole, "imageSrc"},
        {AppBackgroundSrcRole, "appBackgroundSrc"},
        {LeftGradientColorRole, "leftGradientColor"},
        {MiddleGradientColorRole, "middleGradientColor"},
        {RightGradientColorRole, "rightGradientColor"},
        {ColorPickerDataRole, "colorPickerData"},
        {CreateNewRole, "createNew"},
        {WasEditedRole, "wasEdited"},
        {DynamicRole, "dynamic"},
    };
}

void SceneCardListlModel::MoveRow(int source, int target) {
    beginMoveRows(QModelIndex(), source, source, QModelIndex(), source < target ? target + 1 : target);
    mCards.move(source, target);
    endMoveRows();
}

void SceneCardListlModel::moveElement(int aTargetIndex, int aSourceIndex) {
    // Indexes come from QML drag handling; rows outside the list are not moved.
    const int count = rowCount();
    if (aTargetIndex == aSourceIndex || aSourceIndex < 0 || aSourceIndex >= count || aTargetIndex < 0 ||
        aTargetIndex >= count) {
        return;
    }
    MoveRow(aSourceIndex, aTargetIndex);
}

void SceneCardListlModel::AddCard(SceneDataObject* card, int position, bool sendOrder) {
    const int count = rowCount();
    if (position < 0 || position > count) {
        position = count;
    }
    beginInsertRows(QModelIndex(), position, position);
    mCards.insert(position, card);
    endInsertRows();
    if (sendOrder) {
        EmitCardsOrder();
    }
}

void SceneCardListlModel::RemoveCard(int position, bool sendOrder) {
    if (position < 0 || position >= rowCount()) {
        return;
    }
    beginRemoveRows(QModelIndex(), position, position);
    SceneDataObject* card = mCards.takeAt(position);
    endRemoveRows();
    delete card;
    if (sendOrder) {
        EmitCardsOrder();
    }
}

void SceneCardListlModel::EmitCardsOrder() {
    // Built directly, not through Add: reporting the order must not mark the configuration changed.
    SceneIdList::Vector ids;
    for (int i = 0; i + 1 < rowCount(); ++i) {
        ids.emplace_back(mCards[i]->GetSceneId(), Core::Config::NoValidation<std::string>());
    }
    emit CardsOrderChanged(SceneIdList(ids, Core::Config::NoValidation<SceneIdList::Vector>()));
}

SceneDataObject* SceneCardListlModel::FindByIdx(int idx) const {
    for (SceneDataObject* card : mCards) {
        if (card->GetIdx() == idx) {
            return card;
        }
    }
    return nullptr;
}

SceneDataObject* SceneCardListlModel::At(int position) const {
    if (position < 0 || position >= rowCount()) {
        return nullptr;
    }
    return mCards[position];
}

void SceneCardListlModel::Clear() {
    if (mCards.isEmpty()) {
        return;
    }
    beginRemoveRows(QModelIndex(), 0, rowCount() - 1);
    qDeleteAll(mCards);
    mCards.clear();
    endRemoveRows();
}

void SceneCardListlModel::ApplyOrder(SceneIdList& sequence) {
    std::set<std::string> placed;
    std::vector<std::string> ids;
    for (size_t i = 0; i < sequence.Size(); ++i) {
        ids.push_back(sequence[i].Get());
    }
    size_t h = 0;
    while (h < ids.size()) {
        const std::string id = ids[h];
        int found = -1;
        if (placed.count(id) == 0 && rowCount() >= 2) {
            for (int j = 0; j + 1 < rowCount(); ++j) {
                if (mCards[j]->GetSceneId() == id) {
                    found = j;
                    break;
                }
            }
        }
        if (found < 0) {
            ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(h));
            continue;
        }
        if (found != static_cast<int>(h)) {
            MoveRow(found, static_cast<int>(h));
        }
        placed.insert(id);
        ++h;
    }
    for (int j = 0; j + 1 < rowCount(); ++j) {
        if (placed.count(mCards[j]->GetSceneId()) == 0) {
            ids.push_back(mCards[j]->GetSceneId());
        }
    }
    std::vector<Core::Config::Scalar<std::string>> cleaned;
    for (const std::string& id : ids) {
        cleaned.emplace_back(id, Core::Config::NoValidation<std::string>());
    }
    sequence.Assign(cleaned);
}

}  // namespace Corvane
