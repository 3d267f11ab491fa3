#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Source/Config/SceneSequence.h"
#include "Source/UI/AreaDataObject.h"
#include "Source/UI/ISceneCardHost.h"
#include "Source/UI/ISceneLightApi.h"
#include "Source/UI/SceneCardListlModel.h"
#include "Source/UI/SceneDataObject.h"
#include "Source/UI/ScenePickerData.h"

class QQmlContext;

namespace Util {
class Executor;
}

namespace Corvane {

// The view model of Scenes mode. For the selected area it publishes the built-in scenes
// ("modelScene", "modelEntertainmentScene"), the previous-state card ("modelSpecialScene") and one
// card per bridge scene of the area's zone plus the create-scene card ("modelSceneCard"). It recalls,
// plays, creates, edits and deletes bridge scenes, previews picker changes on the lights, and keeps
// the user's card order per area in "App"/"SceneSequences".
//
// The lists are built on the executor's worker thread; the objects it makes are moved to the GUI
// thread and reach QML only through the executor's main-thread tasks. Every build has a generation:
// tasks of an earlier build, or of a controller that is gone, throw their objects away.
class SceneCardController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ GetLoading WRITE SetLoadingFromUser NOTIFY LoadingChanged)
    Q_PROPERTY(
        bool creatingNewScene READ GetCreatingNewScene WRITE SetCreatingNewSceneFromUser NOTIFY CreatingNewSceneChanged)

public:
    static constexpr int kCreatingNewSceneTimeoutMs = 10000;
    // How long after the last removal of cards the freed memory is handed back to the system.
    static constexpr int kGiveBackDelayMs = 1000;

    explicit SceneCardController(QObject* parent = nullptr);
    ~SceneCardController() override;

    // The context may be null (nothing is published then).
    void Init(QQmlContext* context, const std::shared_ptr<ISceneCardHost>& host,
              const std::shared_ptr<ISceneLightApi>& lightApi, const std::shared_ptr<Util::Executor>& executor);
    // Replaces the picker picture (loaded from the resources by Init).
    void SetPickerImage(const QImage& image);

    void CreateInitialCardList(const AreaDataObject& area);
    bool AreListsBuilt() const { return mBuilt; }
    void UpdateSceneModels();
    void UpdateSceneCards();
    SceneDataObject* GetScene(int idx, const AreaDataObject& area) const;
    void GetSceneLightData(std::map<std::string, std::vector<SceneLightColor>>& lightData) const;
    // Worker thread: writes the chosen built-in scenes into the newly linked zone.
    void LinkScenesToZone(const QVariantList& chosen);
    // Queues the create-scene card for the card model.
    void AddSpecialCreateSceneCard();

    SceneCardListlModel* GetCardModel() const { return mCardModel; }
    bool GetLoading() const { return mLoading; }
    bool GetCreatingNewScene() const { return mCreatingNewScene; }
    void SetCreatingNewSceneTimeout(int milliseconds) { mCreatingTimer.setInterval(milliseconds); }

    Q_INVOKABLE void brightnessChanged(QString aLightBridgeId, float aBrightness);
    Q_INVOKABLE void zoneBrightnessChanged(float aBrightness);
    Q_INVOKABLE void colorChanged(QString aLightBridgeId, QList<QColor> aNewColor);
    Q_INVOKABLE void onOffChanged(QString aLightBridgeId, bool aOn);
    Q_INVOKABLE void setScene(int aSceneId);
    Q_INVOKABLE QVariantList getNewSceneColorPickerData();
    Q_INVOKABLE void cancelNewScene();
    Q_INVOKABLE void createNewScene(QString aName, bool aLabelWasEdited, QVariantList aColorPickerData);
    Q_INVOKABLE void deleteScene(int aSceneId);
    Q_INVOKABLE void playScene(int aSceneId);
    Q_INVOKABLE void stopScene(int aSceneId) { setScene(aSceneId); }

signals:
    void LoadingChanged();
    void CreatingNewSceneChanged();

public slots:
    void OnAppIsAboutToQuit();
    void OnSceneCardWasEdited();
    void OnSceneCardsOrderChanged(const Corvane::SceneCardListlModel::SceneIdList& aSceneSequenceList);

private:
    // What the worker's build shares with the controller; outlives the controller while tasks run.
    struct Shared {
        std::atomic<int> nextCardIdx{10};
        std::atomic<unsigned char> listLock{0};
        std::atomic<bool> specialScenesMade{false};
        std::shared_ptr<ScenePickerData> picker;
        std::shared_ptr<ISceneLightApi> lightApi;
        QThread* guiThread = nullptr;
    };
    using ObjectList = QList<QObject*>;

    static SceneDataObject* CreateSceneCard(Shared& shared, const qirstream::Scene& scene);
    static SceneDataObject* MakeCreateSceneCard(Shared& shared);
    static void RunBuild(const std::shared_ptr<Shared>& shared, const std::weak_ptr<int>& alive,
                         SceneCardController* self, int generation, bool linkedToZone,
                         std::shared_ptr<const Config::SceneSequence> sequence,
                         const std::weak_ptr<Util::Executor>& executor);

    void QueueOnGui(const std::function<void(SceneCardController&)>& task, const std::function<void()>& dropped);
    bool IsCurrent(int generation) const { return generation == mGeneration; }
    void AppendBuiltCard(SceneDataObject* card);
    void ApplyStoredOrder(const Config::SceneSequence& stored);
    void PublishList(const char* name, const ObjectList* list);
    void SetLoading(bool loading);
    void SetCreatingNewScene(bool creating);
    void SetLoadingFromUser(bool loading);
    void SetCreatingNewSceneFromUser(bool creating);
    void DeleteObjects(std::unique_ptr<ObjectList>& list);
    // Relabels the card at the position and makes its picker data again when the scene's lights
    // changed.
    void RefreshCard(int position, const qirstream::Scene& scene);
    // Cards went: once no more go for a moment, what they and their scenes held is given back.
    void GiveBackMemorySoon() { mGiveBackTimer.start(); }
    Core::Config::List<Config::SceneSequence>& Sequences() const;

    QPointer<QQmlContext> mContext;
    bool mHasContext = false;
    std::shared_ptr<ISceneCardHost> mHost;
    std::shared_ptr<Util::Executor> mExecutor;
    std::shared_ptr<Shared> mShared;
    std::shared_ptr<int> mAlive;
    std::unique_ptr<ObjectList> mSpecialScenes;
    std::unique_ptr<ObjectList> mScenes;
    std::unique_ptr<ObjectList> mEntertainmentScenes;
    SceneCardListlModel* mCardModel = nullptr;
    bool mLoading = false;
    bool mCreatingNewScene = false;
    bool mBuilt = false;
    int mGeneration = 0;
    unsigned int mNewSceneCounter = 1;
    std::string mAreaId;
    std::vector<qirstream::Light> mLightSnapshot;
    int mDynamicWarningIndex = -1;
    int mLastAreaIndex = -1;
    bool mLastLinkedToZone = false;
    QTimer mCreatingTimer;
    QTimer mGiveBackTimer;
    // Per scene id, the light list a card's picker data was last made from, and that data.
    struct PickerSource {
        std::weak_ptr<const qirstream::LightList> lights;
        QVariantList data;
    };
    std::unordered_map<std::string, PickerSource> mPickerSources;
};

}  // namespace Corvane
