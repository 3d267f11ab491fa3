#include "Source/UI/SceneCardController.h"

#include <QCoreApplication>
#include <QQmlContext>
#include <QThread>

#include <chrono>
#include <thread>
#include <utility>

#include "Source/Config/Configuration.h"
#include "Source/Platform/Executor.h"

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
    explicit UntakenCards(std::function<void()> deleteCards) : deleteCards_(std::move(deleteCards)) {}
    UntakenCards(const UntakenCards&) = delete;
    UntakenCards& operator=(const UntakenCards&) = delete;
    ~UntakenCards() { Delete(); }
    void Taken() { deleteCards_ = nullptr; }
    void Delete() {
        if (deleteCards_) {
            std::exchange(deleteCards_, nullptr)();
        }
    }

private:
    std::function<void()> deleteCards_;
};

}  // namespace

SceneCardController::SceneCardController(QObject* parent)
    : QObject(parent), m_shared(std::make_shared<Shared>()), m_alive(std::make_shared<int>(0)) {
    m_shared->guiThread = thread();
    m_shared->picker = std::make_shared<ScenePickerData>(QImage());
    m_cardModel = new SceneCardListlModel(this);
    m_creatingTimer.setSingleShot(true);
    m_creatingTimer.setInterval(kCreatingNewSceneTimeoutMs);
    // The bridge may never report the new scene (a failed request): the add button comes back.
    connect(&m_creatingTimer, &QTimer::timeout, this, [this] { SetCreatingNewScene(false); });
}

SceneCardController::~SceneCardController() {
    unsigned char expected = 0;
    while (!m_shared->listLock.compare_exchange_weak(expected, 1)) {
        expected = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    DeleteObjects(m_entertainmentScenes);
    DeleteObjects(m_scenes);
    DeleteObjects(m_specialScenes);
}

void SceneCardController::Init(QQmlContext* context, const std::shared_ptr<ISceneCardHost>& host,
                               const std::shared_ptr<ISceneLightApi>& lightApi,
                               const std::shared_ptr<Util::Executor>& executor) {
    m_context = context;
    m_host = host;
    m_executor = executor;
    m_shared->lightApi = lightApi;
    if (m_context) {
        m_context->setContextProperty("sceneCardController", this);
        PublishList("modelScene", nullptr);
        PublishList("modelEntertainmentScene", nullptr);
        m_context->setContextProperty("modelSceneCard", QVariant::fromValue(m_cardModel));
        PublishList("modelSpecialScene", nullptr);
    }
    connect(m_cardModel, &SceneCardListlModel::CardsOrderChanged, this,
            &SceneCardController::OnSceneCardsOrderChanged);
    SetPickerImage(QImage(kPickerImagePath));
    if (m_host) {
        m_dynamicWarningIndex = m_host->AddWarningMessage(Translate(kContext, "Some of your lights don't support dynamic scenes!"));
    }
}

void SceneCardController::SetPickerImage(const QImage& image) {
    // Set before any build starts; the worker reads the picker only through its own copy of the pointer.
    m_shared->picker = std::make_shared<ScenePickerData>(image);
}

Core::Config::List<Config::SceneSequence>& SceneCardController::Sequences() const {
    return m_host->GetConfiguration()->GetAppConfig().GetSceneSequences();
}

void SceneCardController::CreateInitialCardList(const AreaDataObject& area) {
    if (m_built && area.GetIndex() == m_lastAreaIndex && area.GetLinkedToZone() == m_lastLinkedToZone) {
        return;
    }
    SetLoading(true);
    if (m_built) {
        UpdateSceneModels();
    }
    m_built = true;
    m_areaId = area.GetGroupId();

    Config::SceneSequence sequence;
    if (area.GetLinkedToZone() && m_host) {
        auto& sequences = Sequences();
        bool found = false;
        for (size_t i = 0; i < sequences.Size(); ++i) {
            if (sequences[i].GetEntertainmentGroupId() == m_areaId) {
                sequence = sequences[i];
                found = true;
                break;
            }
        }
        if (!found) {
            sequence.SetEntertainmentGroupId(m_areaId);
            sequences.Add(sequence);
        }
    }
    m_lastAreaIndex = area.GetIndex();
    m_lastLinkedToZone = area.GetLinkedToZone();

    if (!m_executor) {
        SetLoading(false);
        return;
    }
    const int generation = ++m_generation;
    std::weak_ptr<int> alive = m_alive;
    std::shared_ptr<Shared> shared = m_shared;
    // Weak: a queued build must never be what keeps the executor alive, or releasing it would fall
    // to the executor's own worker when the application shuts down.
    std::weak_ptr<Util::Executor> executor = m_executor;
    const bool linked = area.GetLinkedToZone();
    SceneCardController* self = this;
    // Configuration objects are copied on the GUI thread only (copying marks the configuration
    // changed); the worker passes this one on untouched.
    auto stored = std::make_shared<const Config::SceneSequence>(sequence);
    m_executor->QueueAsyncTask([shared, alive, self, generation, linked, stored, executor] {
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
                if (alive.lock() && !self->m_specialScenes) {
                    untaken->Taken();
                    self->m_specialScenes = std::make_unique<ObjectList>(*special);
                    self->PublishList("modelSpecialScene", self->m_specialScenes.get());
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
            controller.DeleteObjects(controller.m_scenes);
            controller.DeleteObjects(controller.m_entertainmentScenes);
            controller.m_scenes = std::make_unique<ObjectList>(*scenes);
            controller.m_entertainmentScenes = std::make_unique<ObjectList>(*entertainment);
            controller.PublishList("modelScene", controller.m_scenes.get());
            controller.PublishList("modelEntertainmentScene", controller.m_entertainmentScenes.get());
            controller.SetLoading(false);
            if (controller.m_host) {
                controller.m_host->UpdateScenesCount();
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
    if (!m_executor) {
        return;
    }
    SceneDataObject* card = MakeCreateSceneCard(*m_shared);
    std::weak_ptr<int> alive = m_alive;
    m_executor->QueueTask([alive, this, card] {
        if (alive.lock()) {
            AppendBuiltCard(card);
        } else {
            delete card;
        }
    });
}

void SceneCardController::AppendBuiltCard(SceneDataObject* card) {
    connect(card, &SceneDataObject::WasEdited, this, &SceneCardController::OnSceneCardWasEdited);
    m_cardModel->AddCard(card, -1, false);
}

void SceneCardController::ApplyStoredOrder(const Config::SceneSequence& stored) {
    Config::SceneSequence sequence = stored;
    const std::string areaId = sequence.GetEntertainmentGroupId();
    m_cardModel->ApplyOrder(sequence.GetSequence());
    if (!m_host) {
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
    if (!m_host) {
        return;
    }
    auto& sequences = Sequences();
    for (size_t i = 0; i < sequences.Size(); ++i) {
        if (sequences[i].GetEntertainmentGroupId() == m_areaId) {
            sequences[i].GetSequence().Assign(aSceneSequenceList.Get());
            return;
        }
    }
}

void SceneCardController::UpdateSceneModels() {
    PublishList("modelScene", nullptr);
    PublishList("modelEntertainmentScene", nullptr);
    DeleteObjects(m_scenes);
    DeleteObjects(m_entertainmentScenes);
    m_cardModel->Clear();
    m_built = false;
    ++m_generation;
}

void SceneCardController::UpdateSceneCards() {
    const auto lightApi = m_shared->lightApi;
    const qirstream::SceneListPtr scenes = lightApi ? lightApi->GetZoneScenes() : nullptr;
    if (!scenes) {
        return;
    }
    int t = 0;
    while (t < m_cardModel->rowCount()) {
        SceneDataObject* card = m_cardModel->At(t);
        if (card->GetSceneId().size() != kBridgeSceneIdLength) {
            ++t;
            continue;
        }
        const qirstream::Scene* scene = FindScene(*scenes, card->GetSceneId());
        if (scene == nullptr) {
            m_cardModel->RemoveCard(t, true);
            continue;
        }
        const QModelIndex row = m_cardModel->index(t);
        m_cardModel->setData(row, QString::fromStdString(scene->GetName()), SceneCardListlModel::LabelRole);
        if (scene->GetLights() && !scene->GetLights()->empty()) {
            const ScenePickerData::Result picker =
                m_shared->picker->Build(*scene->GetLights(), card->GetColorPickerData());
            m_cardModel->setData(row, picker.data, SceneCardListlModel::ColorPickerDataRole);
        }
        ++t;
    }
    for (const qirstream::ScenePtr& scene : *scenes) {
        if (!scene) {
            continue;
        }
        bool carried = false;
        for (int i = 0; i < m_cardModel->rowCount() && !carried; ++i) {
            carried = m_cardModel->At(i)->GetSceneId() == scene->GetId();
        }
        if (!carried) {
            SceneDataObject* card = CreateSceneCard(*m_shared, *scene);
            connect(card, &SceneDataObject::WasEdited, this, &SceneCardController::OnSceneCardWasEdited);
            m_cardModel->AddCard(card, m_cardModel->rowCount() - 1, true);
        }
    }
    if (m_host) {
        m_host->UpdateScenesCount();
    }
    m_creatingTimer.stop();
    SetCreatingNewScene(false);
}

SceneDataObject* SceneCardController::GetScene(int idx, const AreaDataObject& area) const {
    if (idx >= 0 && idx <= 3) {
        return m_scenes && idx < m_scenes->size() ? static_cast<SceneDataObject*>(m_scenes->at(idx)) : nullptr;
    }
    if (idx >= 4 && idx <= 9) {
        const int position = idx - 4;
        return m_entertainmentScenes && position < m_entertainmentScenes->size()
                   ? static_cast<SceneDataObject*>(m_entertainmentScenes->at(position))
                   : nullptr;
    }
    if (idx >= 10 && area.GetLinkedToZone()) {
        return m_cardModel->FindByIdx(idx);
    }
    return nullptr;
}

void SceneCardController::GetSceneLightData(std::map<std::string, std::vector<SceneLightColor>>& lightData) const {
    for (const ObjectList* list : {m_scenes.get(), m_entertainmentScenes.get()}) {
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
    const auto lightApi = m_shared->lightApi;
    if (!lightApi) {
        return;
    }
    const auto& rows = BuiltInScenes();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (static_cast<qsizetype>(i) < chosen.size() && chosen[static_cast<qsizetype>(i)].toBool()) {
            lightApi->CreateZoneSceneFromColors(Translate("QObject", rows[i].label).toStdString(),
                                                rows[i].lightColors, rows[i].imageId);
        }
    }
}

void SceneCardController::brightnessChanged(QString aLightBridgeId, float aBrightness) {
    if (m_shared->lightApi) {
        m_shared->lightApi->SetLightBrightness(aLightBridgeId.toStdString(), aBrightness);
    }
}

void SceneCardController::zoneBrightnessChanged(float aBrightness) {
    if (m_shared->lightApi) {
        m_shared->lightApi->SetAreaBrightness(aBrightness);
    }
}

void SceneCardController::colorChanged(QString aLightBridgeId, QList<QColor> aNewColor) {
    if (!m_shared->lightApi || aNewColor.isEmpty()) {
        return;
    }
    const std::string id = aLightBridgeId.toStdString();
    if (aNewColor.size() == 1) {
        const auto xy = ScenePickerData::ColorToXY(aNewColor.front());
        m_shared->lightApi->SetLightColor(id, xy.first, xy.second);
        return;
    }
    std::vector<std::pair<double, double>> points;
    for (const QColor& color : aNewColor) {
        const auto xy = ScenePickerData::ColorToXY(color);
        points.emplace_back(xy.first, xy.second);
    }
    m_shared->lightApi->SetLightGradient(id, points);
}

void SceneCardController::onOffChanged(QString aLightBridgeId, bool aOn) {
    if (m_shared->lightApi) {
        m_shared->lightApi->SetLightOn(aLightBridgeId.toStdString(), aOn);
    }
}

void SceneCardController::setScene(int aSceneId) {
    SceneDataObject* card = m_cardModel->FindByIdx(aSceneId);
    if (card != nullptr && m_shared->lightApi) {
        m_shared->lightApi->RecallScene(card->GetSceneId());
    }
}

QVariantList SceneCardController::getNewSceneColorPickerData() {
    const qirstream::LightListPtr lights = m_shared->lightApi ? m_shared->lightApi->GetZoneLights() : nullptr;
    if (!lights) {
        return {};
    }
    m_lightSnapshot.clear();
    for (const qirstream::LightPtr& light : *lights) {
        if (light) {
            m_lightSnapshot.push_back(*light);
        }
    }
    return m_shared->picker->Build(*lights, {}).data;
}

void SceneCardController::cancelNewScene() {
    if (!m_shared->lightApi) {
        return;
    }
    for (const qirstream::Light& light : m_lightSnapshot) {
        double brightness = 0.0;
        double x = 0.0;
        double y = 0.0;
        light.GetColor().GetXY(brightness, x, y);
        m_shared->lightApi->SetLightColorAndBrightness(light.GetId(), x, y, brightness / 100.0);
    }
}

void SceneCardController::createNewScene(QString aName, bool aLabelWasEdited, QVariantList aColorPickerData) {
    SetCreatingNewScene(true);
    m_creatingTimer.start();
    const SceneLightStates states = ScenePickerData::Parse(aColorPickerData);
    QString name = aName;
    if (!aLabelWasEdited || aName.isEmpty()) {
        name = NewSceneName(m_newSceneCounter++);
    }
    const auto lightApi = m_shared->lightApi;
    if (!lightApi || !m_executor) {
        return;
    }
    const std::string utf8Name = name.toStdString();
    m_executor->QueueAsyncTask([lightApi, utf8Name, states] { lightApi->CreateZoneScene(utf8Name, states, ""); });
}

void SceneCardController::deleteScene(int aSceneId) {
    SceneDataObject* card = m_cardModel->FindByIdx(aSceneId);
    if (card != nullptr && m_shared->lightApi) {
        m_shared->lightApi->DeleteScene(card->GetSceneId());
    }
}

void SceneCardController::playScene(int aSceneId) {
    SceneDataObject* card = m_cardModel->FindByIdx(aSceneId);
    const auto lightApi = m_shared->lightApi;
    if (card == nullptr || !lightApi) {
        return;
    }
    const qirstream::SceneListPtr scenes = lightApi->GetZoneScenes();
    const qirstream::Scene* scene = scenes ? FindScene(*scenes, card->GetSceneId()) : nullptr;
    if (scene != nullptr && !scene->AreAllLightsDynamic() && !gDynamicWarningShown.exchange(true) && m_host) {
        m_host->ShowWarningMessage(m_dynamicWarningIndex);
    }
    lightApi->RecallDynamicScene(card->GetSceneId());
}

void SceneCardController::OnAppIsAboutToQuit() {
    m_context = nullptr;
}

void SceneCardController::OnSceneCardWasEdited() {
    auto* card = qobject_cast<SceneDataObject*>(sender());
    if (card == nullptr || !m_shared->lightApi) {
        return;
    }
    const SceneLightStates states = ScenePickerData::Parse(card->GetColorPickerData());
    m_shared->lightApi->UpdateScene(card->GetSceneId(), states, card->GetLabel().toStdString());
    m_shared->lightApi->RecallScene(card->GetSceneId());
}

void SceneCardController::PublishList(const char* name, const ObjectList* list) {
    if (m_context) {
        m_context->setContextProperty(name, QVariant::fromValue(list ? *list : ObjectList()));
    }
}

void SceneCardController::SetLoading(bool loading) {
    m_loading = loading;
    emit LoadingChanged();
}

void SceneCardController::SetCreatingNewScene(bool creating) {
    m_creatingNewScene = creating;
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
