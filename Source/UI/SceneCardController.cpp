#include "Source/UI/SceneCardController.h"

#include <QCoreApplication>
#include <QQmlContext>
#include <QThread>

#include <chrono>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "Source/Config/Configuration.h"
#include "Source/Platform/Executor.h"
#include "Source/Platform/FreedMemory.h"
#include "Source/Platform/Log.h"
#include "Source/UI/AppUtil.h"

namespace Corvane {

namespace {

const char* const kPickerImagePath = ":/UI/Images/DailyUI/IMG_color_picker@2x.png";
const char* const kContext = "Corvane::SceneCardController";
constexpr size_t kBridgeSceneIdLength = 36;

// Whether the dynamic-scene warning was shown in this run of the program.
std::atomic<bool> gDynamicWarningShown{false};

QString Translate(const char* context, const QString& source) {
    const QByteArray text = source.toUtf8();
    return QCoreApplication::translate(context, text.constData());
}

// The automatic name of a new scene from the translated "Scene %s%d" pattern. The pattern's two
// conversions are replaced as texts, so a catalogue cannot make the formatting misbehave.
QString NewSceneName(unsigned int counter) {
    QString name = Translate(kContext, "L-Scene %s%d");
    const qsizetype textAt = name.indexOf("%s");
    if (textAt >= 0) {
        name.replace(textAt, 2, counter < 10 ? "0" : "");
    }
    const qsizetype numberAt = name.indexOf("%d");
    if (numberAt >= 0) {
        name.replace(numberAt, 2, QString::number(counter));
    }
    return name;
}

const qirstream::Scene* FindScene(const qirstream::SceneList& scenes, const std::string& id) {
    for (const qirstream::ScenePtr& scene : scenes) {
        if (scene && scene->GetId() == id) {
            return scene.get();
        }
    }
    return nullptr;
}

// Whatever a main-thread task carries is deleted when the task is dropped without running: when
// the executor is released at shut-down with the task still queued, only this destructor runs.
class UntakenCards {
public:
    explicit UntakenCards(std::function<void()> deleteCards) : mDeleteCards(std::move(deleteCards)) {}
    UntakenCards(const UntakenCards&) = delete;
    UntakenCards& operator=(const UntakenCards&) = delete;
    ~UntakenCards() { Delete(); }
    void Taken() { mDeleteCards = nullptr; }
    void Delete() {
        if (mDeleteCards) {
            std::exchange(mDeleteCards, nullptr)();
        }
    }

private:
    std::function<void()> mDeleteCards;
};

}  // namespace

SceneCardController::SceneCardController(QObject* parent)
    : QObject(parent), mShared(std::make_shared<Shared>()), mAlive(std::make_shared<int>(0)) {
    mShared->guiThread = thread();
    mShared->picker = std::make_shared<ScenePickerData>(QImage());
    mCardModel = new SceneCardListlModel(this);
    mCreatingTimer.setSingleShot(true);
    mCreatingTimer.setInterval(kCreatingNewSceneTimeoutMs);
    // The bridge may never report the new scene (a failed request): the add button comes back.
    connect(&mCreatingTimer, &QTimer::timeout, this, [this] { SetCreatingNewScene(false); });
    mGiveBackTimer.setSingleShot(true);
    mGiveBackTimer.setInterval(kGiveBackDelayMs);
    connect(&mGiveBackTimer, &QTimer::timeout, this, [] { Util::GiveBackFreedMemory(); });
}

SceneCardController::~SceneCardController() {
    unsigned char expected = 0;
    while (!mShared->listLock.compare_exchange_weak(expected, 1)) {
        expected = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    DeleteObjects(mEntertainmentScenes);
    DeleteObjects(mScenes);
    DeleteObjects(mSpecialScenes);
}

void SceneCardController::Init(QQmlContext* context, const std::shared_ptr<ISceneCardHost>& host,
                               const std::shared_ptr<ISceneLightApi>& lightApi,
                               const std::shared_ptr<Util::Executor>& executor) {
    mContext = context;
    mHost = host;
    mExecutor = executor;
    mShared->lightApi = lightApi;
    if (mContext) {
        mContext->setContextProperty("sceneCardController", this);
        PublishList("modelScene", nullptr);
        PublishList("modelEntertainmentScene", nullptr);
        mContext->setContextProperty("modelSceneCard", QVariant::fromValue(mCardModel));
        PublishList("modelSpecialScene", nullptr);
    }
    connect(&AppUtil::Instance(), &AppUtil::AppIsAboutToQuit, this, &SceneCardController::OnAppIsAboutToQuit);
    connect(mCardModel, &SceneCardListlModel::CardsOrderChanged, this, &SceneCardController::OnSceneCardsOrderChanged);
    SetPickerImage(QImage(kPickerImagePath));
    if (mHost) {
        mDynamicWarningIndex =
            mHost->AddWarningMessage(Translate(kContext, "Some of your lights don't support dynamic scenes!"));
    }
}

void SceneCardController::SetPickerImage(const QImage& image) {
    // Set before any build starts; the worker reads the picker only through its own copy of the pointer.
    mShared->picker = std::make_shared<ScenePickerData>(image);
}

Core::Config::List<Config::SceneSequence>& SceneCardController::Sequences() const {
    return mHost->GetConfiguration()->GetAppConfig().GetSceneSequences();
}

void SceneCardController::CreateInitialCardList(const AreaDataObject& area) {
    if (mBuilt && area.GetIndex() == mLastAreaIndex && area.GetLinkedToZone() == mLastLinkedToZone) {
        return;
    }
    SetLoading(true);
    if (mBuilt) {
        UpdateSceneModels();
    }
    mBuilt = true;
    mAreaId = area.GetGroupId();

    Config::SceneSequence sequence;
    if (area.GetLinkedToZone() && mHost) {
        auto& sequences = Sequences();
        bool found = false;
        for (size_t i = 0; i < sequences.Size(); ++i) {
            if (sequences[i].GetEntertainmentGroupId() == mAreaId) {
                sequence = sequences[i];
                found = true;
                break;
            }
        }
        if (!found) {
            sequence.SetEntertainmentGroupId(mAreaId);
            sequences.Add(sequence);
        }
    }
    mLastAreaIndex = area.GetIndex();
    mLastLinkedToZone = area.GetLinkedToZone();

    if (!mExecutor) {
        SetLoading(false);
        return;
    }
    const int generation = ++mGeneration;
    std::weak_ptr<int> alive = mAlive;
    std::shared_ptr<Shared> shared = mShared;
    // Weak: a queued build must never be what keeps the executor alive, or releasing it would fall
    // to the executor's own worker when the application shuts down.
    std::weak_ptr<Util::Executor> executor = mExecutor;
    const bool linked = area.GetLinkedToZone();
    SceneCardController* self = this;
    // Configuration objects are copied on the GUI thread only (copying marks the configuration
    // changed); the worker passes this one on untouched.
    auto stored = std::make_shared<const Config::SceneSequence>(sequence);
    mExecutor->QueueAsyncTask([shared, alive, self, generation, linked, stored, executor] {
        RunBuild(shared, alive, self, generation, linked, stored, executor);
    });
}

void SceneCardController::RunBuild(const std::shared_ptr<Shared>& shared, const std::weak_ptr<int>& alive,
                                   SceneCardController* self, int generation, bool linkedToZone,
                                   std::shared_ptr<const Config::SceneSequence> sequence,
                                   const std::weak_ptr<Util::Executor>& executor) {
    if (executor.expired()) {
        return;  // Shutting down: nobody would take the lists.
    }
    unsigned char expected = 0;
    if (!shared->listLock.compare_exchange_strong(expected, 1)) {
        return;
    }
    // Every main-thread task checks that the controller still exists and that no later build
    // replaced this one; otherwise it deletes what it carries. Once the executor is gone nothing can
    // reach the GUI thread any more and the objects are deleted right here.
    auto post = [&](std::function<void(SceneCardController&)> task, std::function<void()> dropped) {
        const std::shared_ptr<Util::Executor> target = executor.lock();
        if (!target) {
            dropped();
            return;
        }
        auto untaken = std::make_shared<UntakenCards>(std::move(dropped));
        target->QueueTask([alive, self, generation, task, untaken] {
            if (alive.lock() && self->IsCurrent(generation)) {
                untaken->Taken();
                task(*self);
            } else {
                untaken->Delete();
            }
        });
    };

    auto scenes = std::make_shared<ObjectList>();
    auto entertainment = std::make_shared<ObjectList>();
    const auto& builtIn = BuiltInScenes();
    for (size_t i = 0; i < builtIn.size(); ++i) {
        auto* object = new SceneDataObject(builtIn[i], false);
        object->moveToThread(shared->guiThread);
        (i < 4 ? scenes : entertainment)->append(object);
    }

    if (linkedToZone && shared->lightApi) {
        const qirstream::SceneListPtr zoneScenes = shared->lightApi->GetZoneScenes();
        if (zoneScenes) {
            for (const qirstream::ScenePtr& scene : *zoneScenes) {
                if (!scene) {
                    continue;
                }
                SceneDataObject* card = CreateSceneCard(*shared, *scene);
                post([card](SceneCardController& controller) { controller.AppendBuiltCard(card); },
                     [card] { delete card; });
            }
            SceneDataObject* createCard = MakeCreateSceneCard(*shared);
            post([createCard](SceneCardController& controller) { controller.AppendBuiltCard(createCard); },
                 [createCard] { delete createCard; });
            post([sequence](SceneCardController& controller) { controller.ApplyStoredOrder(*sequence); }, [] {});
        }
    }

    if (!shared->specialScenesMade.exchange(true)) {
        auto special = std::make_shared<ObjectList>();
        for (const SceneCardData& row : SpecialScenes()) {
            auto* object = new SceneDataObject(row, false);
            object->moveToThread(shared->guiThread);
            special->append(object);
        }
        // Not tied to the area: taken by whichever build is current when it arrives.
        if (const std::shared_ptr<Util::Executor> target = executor.lock()) {
            auto untaken = std::make_shared<UntakenCards>([special] { qDeleteAll(*special); });
            target->QueueTask([alive, self, special, untaken] {
                if (alive.lock() && !self->mSpecialScenes) {
                    untaken->Taken();
                    self->mSpecialScenes = std::make_unique<ObjectList>(*special);
                    self->PublishList("modelSpecialScene", self->mSpecialScenes.get());
                } else {
                    untaken->Delete();
                }
            });
        } else {
            qDeleteAll(*special);
        }
    }

    post(
        [scenes, entertainment](SceneCardController& controller) {
            controller.DeleteObjects(controller.mScenes);
            controller.DeleteObjects(controller.mEntertainmentScenes);
            controller.mScenes = std::make_unique<ObjectList>(*scenes);
            controller.mEntertainmentScenes = std::make_unique<ObjectList>(*entertainment);
            controller.PublishList("modelScene", controller.mScenes.get());
            controller.PublishList("modelEntertainmentScene", controller.mEntertainmentScenes.get());
            controller.SetLoading(false);
            if (controller.mHost) {
                controller.mHost->UpdateScenesCount();
            }
        },
        [scenes, entertainment] {
            qDeleteAll(*scenes);
            qDeleteAll(*entertainment);
        });

    shared->listLock.store(0);
}

SceneDataObject* SceneCardController::CreateSceneCard(Shared& shared, const qirstream::Scene& scene) {
    SceneImageInfo image;
    image.sceneKey = "Other";
    if (!scene.GetImage().empty()) {
        image = GetBuiltInSceneImage(scene.GetImage());
    }
    SceneCardData data;
    data.idx = shared.nextCardIdx.fetch_add(1);
    data.imageSrc = image.iconPath;
    data.label = QString::fromStdString(scene.GetName());
    data.leftGradientColor = data.middleGradientColor = data.rightGradientColor = QColor(255, 255, 255, 255);
    data.selectedTextColor = QColor(0, 0, 0, 255);
    data.sceneKey = image.sceneKey;
    data.imageId = scene.GetImage();
    data.dynamic = (image.pictureScene || scene.IsDynamic()) && scene.HasDynamicLight();

    auto* card = new SceneDataObject(data, false);
    // The label is the bridge's name; it is not a catalogue text.
    card->SetLabel(QString::fromStdString(scene.GetName()));
    if (scene.GetLights()) {
        const ScenePickerData::Result picker = shared.picker->Build(*scene.GetLights(), {});
        card->SetColorPickerData(picker.data, picker.black, picker.white);
    }
    card->SetSceneId(scene.GetId());
    card->moveToThread(shared.guiThread);
    return card;
}

SceneDataObject* SceneCardController::MakeCreateSceneCard(Shared& shared) {
    SceneCardData data;
    data.idx = shared.nextCardIdx.fetch_add(1);
    data.leftGradientColor = data.middleGradientColor = data.rightGradientColor = QColor(0, 0, 0, 255);
    data.selectedTextColor = QColor(0, 0, 0, 255);
    auto* card = new SceneDataObject(data, true);
    card->SetLabel(Translate(kContext, "L-Create scene"));
    card->SetSceneId("-1");
    card->moveToThread(shared.guiThread);
    return card;
}

void SceneCardController::AddSpecialCreateSceneCard() {
    if (!mExecutor) {
        return;
    }
    SceneDataObject* card = MakeCreateSceneCard(*mShared);
    std::weak_ptr<int> alive = mAlive;
    mExecutor->QueueTask([alive, this, card] {
        if (alive.lock()) {
            AppendBuiltCard(card);
        } else {
            delete card;
        }
    });
}

void SceneCardController::AppendBuiltCard(SceneDataObject* card) {
    connect(card, &SceneDataObject::WasEdited, this, &SceneCardController::OnSceneCardWasEdited);
    mCardModel->AddCard(card, -1, false);
}

void SceneCardController::ApplyStoredOrder(const Config::SceneSequence& stored) {
    Config::SceneSequence sequence = stored;
    const std::string areaId = sequence.GetEntertainmentGroupId();
    mCardModel->ApplyOrder(sequence.GetSequence());
    if (!mHost) {
        return;
    }
    // The area's entry is found again by its id: other builds may have moved it since.
    auto& sequences = Sequences();
    for (size_t i = 0; i < sequences.Size(); ++i) {
        if (sequences[i].GetEntertainmentGroupId() == areaId) {
            sequences.Remove(i);
            break;
        }
    }
    sequences.Add(sequence);
}

void SceneCardController::OnSceneCardsOrderChanged(const SceneCardListlModel::SceneIdList& aSceneSequenceList) {
    if (!mHost) {
        return;
    }
    auto& sequences = Sequences();
    for (size_t i = 0; i < sequences.Size(); ++i) {
        if (sequences[i].GetEntertainmentGroupId() == mAreaId) {
            sequences[i].GetSequence().Assign(aSceneSequenceList.Get());
            return;
        }
    }
}

void SceneCardController::UpdateSceneModels() {
    PublishList("modelScene", nullptr);
    PublishList("modelEntertainmentScene", nullptr);
    DeleteObjects(mScenes);
    DeleteObjects(mEntertainmentScenes);
    mCardModel->Clear();
    mPickerSources.clear();
    mBuilt = false;
    ++mGeneration;
    GiveBackMemorySoon();
}

void SceneCardController::UpdateSceneCards() {
    const auto lightApi = mShared->lightApi;
    const qirstream::SceneListPtr scenes = lightApi ? lightApi->GetZoneScenes() : nullptr;
    if (!scenes) {
        return;
    }
    // The first scene of an id is the card's, as a search of the list would find it.
    std::unordered_map<std::string, const qirstream::Scene*> byId;
    for (const qirstream::ScenePtr& scene : *scenes) {
        if (scene) {
            byId.emplace(scene->GetId(), scene.get());
        }
    }
    std::unordered_set<std::string> carried;
    int t = 0;
    while (t < mCardModel->rowCount()) {
        SceneDataObject* card = mCardModel->At(t);
        if (card->GetSceneId().size() != kBridgeSceneIdLength) {
            carried.insert(card->GetSceneId());
            ++t;
            continue;
        }
        const auto scene = byId.find(card->GetSceneId());
        if (scene == byId.end()) {
            mPickerSources.erase(card->GetSceneId());
            mCardModel->RemoveCard(t, true);
            GiveBackMemorySoon();
            continue;
        }
        carried.insert(card->GetSceneId());
        RefreshCard(t, *scene->second);
        ++t;
    }
    for (const qirstream::ScenePtr& scene : *scenes) {
        if (scene && carried.insert(scene->GetId()).second) {
            SceneDataObject* card = CreateSceneCard(*mShared, *scene);
            connect(card, &SceneDataObject::WasEdited, this, &SceneCardController::OnSceneCardWasEdited);
            mCardModel->AddCard(card, mCardModel->rowCount() - 1, true);
        }
    }
    if (mHost) {
        mHost->UpdateScenesCount();
    }
    mCreatingTimer.stop();
    SetCreatingNewScene(false);
}

void SceneCardController::RefreshCard(int position, const qirstream::Scene& scene) {
    SceneDataObject* card = mCardModel->At(position);
    const QModelIndex row = mCardModel->index(position);
    mCardModel->setData(row, QString::fromStdString(scene.GetName()), SceneCardListlModel::LabelRole);
    const qirstream::LightListPtr lights = scene.GetLights();
    if (!lights || lights->empty()) {
        return;
    }
    // The bridge replaces a scene's light list when its lights change: the same list, and the
    // picker data made from it still on the card, would give the same picker data again.
    PickerSource& source = mPickerSources[card->GetSceneId()];
    if (source.lights.lock() == lights && source.data.isSharedWith(card->GetColorPickerData())) {
        return;
    }
    const ScenePickerData::Result picker = mShared->picker->Build(*lights, card->GetColorPickerData());
    mCardModel->setData(row, picker.data, SceneCardListlModel::ColorPickerDataRole);
    source = PickerSource{lights, card->GetColorPickerData()};
}

SceneDataObject* SceneCardController::GetScene(int idx, const AreaDataObject& area) const {
    if (idx >= 0 && idx <= 3) {
        return mScenes && idx < mScenes->size() ? static_cast<SceneDataObject*>(mScenes->at(idx)) : nullptr;
    }
    if (idx >= 4 && idx <= 9) {
        const int position = idx - 4;
        return mEntertainmentScenes && position < mEntertainmentScenes->size()
                   ? static_cast<SceneDataObject*>(mEntertainmentScenes->at(position))
                   : nullptr;
    }
    if (idx >= 10 && area.GetLinkedToZone()) {
        return mCardModel->FindByIdx(idx);
    }
    return nullptr;
}

void SceneCardController::GetSceneLightData(std::map<std::string, std::vector<SceneLightColor>>& lightData) const {
    for (const ObjectList* list : {mScenes.get(), mEntertainmentScenes.get()}) {
        if (list == nullptr) {
            continue;
        }
        for (QObject* object : *list) {
            const SceneCardData& data = static_cast<SceneDataObject*>(object)->GetData();
            lightData[data.sceneKey] = data.lightColors;
        }
    }
}

void SceneCardController::LinkScenesToZone(const QVariantList& chosen) {
    const auto lightApi = mShared->lightApi;
    if (!lightApi) {
        return;
    }
    const auto& rows = BuiltInScenes();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (static_cast<qsizetype>(i) < chosen.size() && chosen[static_cast<qsizetype>(i)].toBool()) {
            lightApi->CreateZoneSceneFromColors(Translate("QObject", rows[i].label).toStdString(), rows[i].lightColors,
                                                rows[i].imageId);
        }
    }
}

void SceneCardController::brightnessChanged(QString aLightBridgeId, float aBrightness) {
    if (mShared->lightApi) {
        mShared->lightApi->SetLightBrightness(aLightBridgeId.toStdString(), aBrightness);
    }
}

void SceneCardController::zoneBrightnessChanged(float aBrightness) {
    if (mShared->lightApi) {
        mShared->lightApi->SetAreaBrightness(aBrightness);
    }
}

void SceneCardController::colorChanged(QString aLightBridgeId, QList<QColor> aNewColor) {
    if (!mShared->lightApi || aNewColor.isEmpty()) {
        return;
    }
    const std::string id = aLightBridgeId.toStdString();
    if (aNewColor.size() == 1) {
        const auto xy = ScenePickerData::ColorToXY(aNewColor.front());
        mShared->lightApi->SetLightColor(id, xy.first, xy.second);
        return;
    }
    std::vector<std::pair<double, double>> points;
    for (const QColor& color : aNewColor) {
        const auto xy = ScenePickerData::ColorToXY(color);
        points.emplace_back(xy.first, xy.second);
    }
    mShared->lightApi->SetLightGradient(id, points);
}

void SceneCardController::onOffChanged(QString aLightBridgeId, bool aOn) {
    if (mShared->lightApi) {
        mShared->lightApi->SetLightOn(aLightBridgeId.toStdString(), aOn);
    }
}

void SceneCardController::setScene(int aSceneId) {
    SceneDataObject* card = mCardModel->FindByIdx(aSceneId);
    if (card == nullptr || !mShared->lightApi) {
        Util::Log("[SceneCardController::setScene] No scene recalled: %s %d\n",
                  card == nullptr ? "no card" : "no light API for the card", aSceneId);
        return;
    }
    mShared->lightApi->RecallScene(card->GetSceneId());
}

QVariantList SceneCardController::getNewSceneColorPickerData() {
    const qirstream::LightListPtr lights = mShared->lightApi ? mShared->lightApi->GetZoneLights() : nullptr;
    if (!lights) {
        return {};
    }
    mLightSnapshot.clear();
    for (const qirstream::LightPtr& light : *lights) {
        if (light) {
            mLightSnapshot.push_back(*light);
        }
    }
    return mShared->picker->Build(*lights, {}).data;
}

void SceneCardController::cancelNewScene() {
    if (!mShared->lightApi) {
        return;
    }
    for (const qirstream::Light& light : mLightSnapshot) {
        double brightness = 0.0;
        double x = 0.0;
        double y = 0.0;
        light.GetColor().GetXY(brightness, x, y);
        mShared->lightApi->SetLightColorAndBrightness(light.GetId(), x, y, brightness / 100.0);
    }
}

void SceneCardController::createNewScene(QString aName, bool aLabelWasEdited, QVariantList aColorPickerData) {
    SetCreatingNewScene(true);
    mCreatingTimer.start();
    const SceneLightStates states = ScenePickerData::Parse(aColorPickerData);
    QString name = aName;
    if (!aLabelWasEdited || aName.isEmpty()) {
        name = NewSceneName(mNewSceneCounter++);
    }
    const auto lightApi = mShared->lightApi;
    if (!lightApi || !mExecutor) {
        return;
    }
    const std::string utf8Name = name.toStdString();
    mExecutor->QueueAsyncTask([lightApi, utf8Name, states] { lightApi->CreateZoneScene(utf8Name, states, ""); });
}

void SceneCardController::deleteScene(int aSceneId) {
    SceneDataObject* card = mCardModel->FindByIdx(aSceneId);
    if (card != nullptr && mShared->lightApi) {
        mShared->lightApi->DeleteScene(card->GetSceneId());
    }
}

void SceneCardController::playScene(int aSceneId) {
    SceneDataObject* card = mCardModel->FindByIdx(aSceneId);
    const auto lightApi = mShared->lightApi;
    if (card == nullptr || !lightApi) {
        return;
    }
    const qirstream::SceneListPtr scenes = lightApi->GetZoneScenes();
    const qirstream::Scene* scene = scenes ? FindScene(*scenes, card->GetSceneId()) : nullptr;
    if (scene != nullptr && !scene->AreAllLightsDynamic() && !gDynamicWarningShown.exchange(true) && mHost) {
        mHost->ShowWarningMessage(mDynamicWarningIndex);
    }
    lightApi->RecallDynamicScene(card->GetSceneId());
}

void SceneCardController::OnAppIsAboutToQuit() {
    mContext = nullptr;
}

void SceneCardController::OnSceneCardWasEdited() {
    auto* card = qobject_cast<SceneDataObject*>(sender());
    if (card == nullptr || !mShared->lightApi) {
        return;
    }
    const SceneLightStates states = ScenePickerData::Parse(card->GetColorPickerData());
    mShared->lightApi->UpdateScene(card->GetSceneId(), states, card->GetLabel().toStdString());
    mShared->lightApi->RecallScene(card->GetSceneId());
}

void SceneCardController::PublishList(const char* name, const ObjectList* list) {
    if (mContext) {
        mContext->setContextProperty(name, QVariant::fromValue(list ? *list : ObjectList()));
    }
}

void SceneCardController::SetLoading(bool loading) {
    mLoading = loading;
    emit LoadingChanged();
}

void SceneCardController::SetCreatingNewScene(bool creating) {
    mCreatingNewScene = creating;
    emit CreatingNewSceneChanged();
}

void SceneCardController::SetLoadingFromUser(bool loading) {
    SetLoading(loading);
}

void SceneCardController::SetCreatingNewSceneFromUser(bool creating) {
    SetCreatingNewScene(creating);
}

void SceneCardController::DeleteObjects(std::unique_ptr<ObjectList>& list) {
    if (list) {
        qDeleteAll(*list);
        list->clear();
    }
}

}  // namespace Corvane
