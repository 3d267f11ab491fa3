#include "Source/Tracker/ProcessTracker.h"

#include "Source/Config/Configuration.h"
#include "Source/Config/DefaultConfiguration.h"
#include "Source/Platform/AppBundles.h"
#include "Source/Platform/ICoreAccess.h"
#include "Source/Platform/IProcessExplorer.h"
#include "Source/Platform/Log.h"
#include "Source/Platform/MachineInfo.h"
#include "Source/Platform/TextConversions.h"
#include "Source/Tracker/AppLogWhitelist.h"
#include "Source/Tracker/ApplicationFilter.h"
#include "Source/Tracker/GameCardDataObject.h"
#include "Source/Tracker/HostedGameRules.h"
#include "Source/Tracker/ProcessDataObject.h"

#include "Source/Light/IQirAPI.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QQmlContext>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace Corvane {
namespace {

constexpr int kGamesMode = 1;
constexpr uint64_t kMinimumCandidateMs = 300000;
// Analytics event ids: "gameprefs_list_changed" (how the game was added, or "remove") and
// "gameprefs_autostart_changed".
constexpr size_t kGameListChangedEvent = 88;
constexpr size_t kGameAutoStartChangedEvent = 89;

// Tests of the whole program shorten the time between scans with CORVANE_TRACKER_SCAN_MS (50 to
// 5000); every scan still counts as one scan interval of focus, so a test session is a
// time-lapse of a real one.
int ScanPeriodMs() {
    const char* text = std::getenv("CORVANE_TRACKER_SCAN_MS");
    if (text == nullptr) {
        return ProcessTracker::kScanIntervalMs;
    }
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 50 || value > ProcessTracker::kScanIntervalMs) {
        return ProcessTracker::kScanIntervalMs;
    }
    return static_cast<int>(value);
}

const char* AddMethodWord(int addGameMethod) {
    switch (addGameMethod) {
    case 0:
        return "auto";
    case 1:
        return "process_list";
    case 2:
        return "executable";
    default:
        return "remove";
    }
}

const std::string& GamesModeName() {
    static const std::string name = "Games";
    return name;
}

const std::string& GamesDefaultPreset() {
    return Config::GetDefaultPresetName(1);
}

// The window's own picture of a game, for applications whose icon no installed theme provides.
constexpr const char* kShippedGameIcon = "qrc:/UI/Images/DailyUI/ICO_games@2x.png";

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

ProcessTracker::ProcessTracker(QObject* parent) : QObject(parent) {
    connect(&mRunningProcessCheckTimer, &QTimer::timeout, this, &ProcessTracker::OnCheckForGamesToTrack);
    connect(&mGetAppListCheckTimer, &QTimer::timeout, this, &ProcessTracker::OnCheckGetAppList);
}

ProcessTracker::~ProcessTracker() {
    qDeleteAll(mCards);
    qDeleteAll(mApplications);
}

void ProcessTracker::Init(QQmlContext* aContext, IAppControl* aApplication,
                          std::shared_ptr<Config::Configuration> aConfiguration,
                          std::shared_ptr<Core::ICoreAccess> aCoreAccess, QObject* applicationObject,
                          QObject* appEvents) {
    mContext = aContext;
    mApplication = aApplication;
    mConfiguration = std::move(aConfiguration);
    mCoreAccess = std::move(aCoreAccess);
    BuildGamePresetNames();
    qDeleteAll(mCards);
    mCards.clear();
    LoadGameCards();
    qDeleteAll(mApplications);
    mApplications.clear();
    SetContextProperty("processtracker", QVariant::fromValue(static_cast<QObject*>(this)));
    SetContextProperty("modelProcess", QVariant::fromValue(mApplications));
    ConnectSignalSources(applicationObject, appEvents);
    ListenToAreaChanges();
}

void ProcessTracker::ConnectSignalSources(QObject* applicationObject, QObject* appEvents) {
    // By signature: the application object and the hub belong to the user interface, which is
    // built on top of the trackers.
    bool connected = true;
    if (applicationObject != nullptr) {
        connected = connect(applicationObject, SIGNAL(StreamingChanged(Corvane::SyncReason)), this,
                            SLOT(OnStreamingChanged(Corvane::SyncReason))) &&
                    connected;
    }
    if (appEvents != nullptr) {
        connected =
            connect(appEvents, SIGNAL(AppIsInitialized(Corvane::TarvoApp*)), this, SLOT(OnStartTimer())) && connected;
        connected = connect(appEvents, SIGNAL(AppIsAboutToQuit()), this, SLOT(OnAppIsAboutToQuit())) && connected;
    }
    if (!connected) {
        Util::Log("[ProcessTracker.Init] Unable to connect to the application's signals\n");
    }
}

void ProcessTracker::ListenToAreaChanges() {
    const auto lightApi = mCoreAccess ? mCoreAccess->GetQirAPI() : nullptr;
    if (!lightApi) {
        return;
    }
    // The light API reports from its own threads and outlives the tracker: the re-mapping runs on
    // the GUI thread, and only while the tracker exists.
    lightApi->AddAreaListener([tracker = QPointer<ProcessTracker>(this)] {
        if (QCoreApplication* guiThread = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                guiThread,
                [tracker] {
                    if (tracker) {
                        tracker->OnEntertainmentAreasChanged();
                    }
                },
                Qt::QueuedConnection);
        }
    });
}

void ProcessTracker::BuildGamePresetNames() {
    mGamePresetNames.clear();
    mDefaultGamePresetIndex = -1;
    const auto& options = mConfiguration->GetCoreConfig().GetCaptureOptions();
    for (std::size_t index = 0; index < options.Size(); ++index) {
        if (options[index].GetType() != 1) {
            continue;
        }
        const std::string& name = options[index].GetName();
        if (std::find(mGamePresetNames.begin(), mGamePresetNames.end(), name) != mGamePresetNames.end()) {
            continue;
        }
        mGamePresetNames.push_back(name);
        if (mDefaultGamePresetIndex == -1 && name == GamesDefaultPreset()) {
            mDefaultGamePresetIndex = static_cast<int>(mGamePresetNames.size()) - 1;
        }
    }
    if (mDefaultGamePresetIndex == -1) {
        mDefaultGamePresetIndex = 0;
    }
}

std::string ProcessTracker::GamePresetName(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= mGamePresetNames.size()) {
        return GamesDefaultPreset();
    }
    return mGamePresetNames[static_cast<std::size_t>(index)];
}

QString ProcessTracker::GetAppExtension() const {
    // Programs here are single files without an extension of their own: the file dialog filters nothing.
    return QString();
}

QUrl ProcessTracker::GetHomeFolder() {
    return QUrl::fromLocalFile(QDir::homePath());
}

void ProcessTracker::SetContextProperty(const char* name, const QVariant& value) {
    if (mContext != nullptr) {
        mContext->setContextProperty(QString::fromLatin1(name), value);
    }
}

void ProcessTracker::PublishCards() {
    SetContextProperty("modelGameCard", QVariant::fromValue(mCards));
}

void ProcessTracker::OnStartTimer() {
    mRunningProcessCheckTimer.start(ScanPeriodMs());
}

void ProcessTracker::OnAppIsAboutToQuit() {
    mContext = nullptr;
}

bool ProcessTracker::isASteamLink(QString aPath) {
    return Util::IsSteamLink(aPath.toStdString());
}

bool ProcessTracker::IsIgnored(const Util::Process& process, std::string& type) const {
    return IsIgnoredApplication(AppLogWhitelist::Instance(), process, type);
}

// ---------------------------------------------------------------------------------------------
// The foreground scan

void ProcessTracker::OnCheckForGamesToTrack() {
    auto& app = mConfiguration->GetAppConfig();
    const bool autoAdd = app.GetAutoAddGamesToSync();
    const bool suggest = app.GetAutoStartSuggestion() && !autoAdd && mTrackedGames.empty();
    const bool connected = mApplication->IsConnected();
    const bool streaming = mApplication->IsStreaming();
    if (!mScannedOnce) {
        mPreviousStreaming = streaming;
        mScannedOnce = true;
    }
    struct RememberStreaming {
        bool& target;
        bool value;
        ~RememberStreaming() { target = value; }
    } remember{mPreviousStreaming, streaming};

    if (!autoAdd && mTrackedGames.empty() && !suggest) {
        mHistory.clear();
        return;
    }
    const auto explorer = mCoreAccess ? mCoreAccess->GetProcessExplorer() : nullptr;
    if (!explorer) {
        return;
    }
    Util::Process foreground;
    explorer->GetFrontmostApp(foreground);
    bool accumulate = streaming && !foreground.path.empty();
    ApplyMinecraftRule(foreground.name, foreground.path, foreground.runtimePath);

    bool startedThisPass = false;
    bool gone = false;
    for (const auto& game : mTrackedGames) {
        const bool nameMatch = game->sandboxName.empty() || game->sandboxName == foreground.name;
        const bool noNameMatch = game->sandboxName.empty() || game->sandboxName != foreground.name;
        const bool pathMatch = foreground.path == game->bundlePath;
        if (!startedThisPass && !streaming && game->enabled && pathMatch && nameMatch && connected) {
            StartGame(*game, foreground);
            startedThisPass = true;
        } else if (streaming && game->startedByTracker && !pathMatch && noNameMatch) {
            game->startedByTracker = false;
            gone = true;
        }
        if (pathMatch && nameMatch) {
            accumulate = false;
        }
    }
    if (gone && !startedThisPass) {
        emit AutoStopSync();
        mApplication->SetStreaming(false, SyncReason::Automatic, true, true);
        mApplication->SelectCaptureOption(GamesDefaultPreset(), GamesModeName());
    }

    if ((!autoAdd && !suggest) || mConfiguration->GetCoreConfig().GetAppMode().GetDefault() != GamesModeName()) {
        mHistory.clear();
        return;
    }
    if (accumulate && foreground.pid != 0) {
        auto sample = std::find_if(mHistory.begin(), mHistory.end(),
                                   [&](const ForegroundSample& s) { return s.process.pid == foreground.pid; });
        if (sample != mHistory.end()) {
            sample->focusMs += kScanIntervalMs;
        } else if (!foreground.name.empty()) {
            mHistory.push_back({foreground, 0});
        }
    }
    if (mPreviousStreaming && !streaming) {
        EvaluateSession(autoAdd, suggest);
    }
}

void ProcessTracker::StartGame(ProcessToTrack& game, const Util::Process& foreground) {
    mApplication->SetAppMode(kGamesMode);
    mApplication->SetPreset(game.preset);
    mApplication->SelectCaptureOption(GamePresetName(game.gamePreset), GamesModeName());
    mApplication->SetWithAudio(game.audioEnabled);
    if (game.entertainmentAreaIdx != -1) {
        mApplication->SetSelectedArea(game.entertainmentAreaIdx);
    }
    emit AutoStartSync(FindCard(game.cardId));
    mApplication->SetStreaming(true, SyncReason::Automatic, true, true);
    if (game.isSandboxedGame) {
        RefreshSandboxTarget(game, foreground.runtimePath);
    }
    game.startedByTracker = true;
}

void ProcessTracker::EvaluateSession(bool autoAdd, bool suggest) {
    uint64_t total = 0;
    for (const auto& sample : mHistory) {
        total += sample.focusMs;
    }
    mCandidate = ForegroundSample{};
    for (const auto& sample : mHistory) {
        std::string type;
        if (sample.focusMs >= kMinimumCandidateMs &&
            static_cast<float>(sample.focusMs) / static_cast<float>(total) > 0.5f && !IsIgnored(sample.process, type)) {
            mCandidate = sample;
            break;
        }
    }
    if (mCandidate.focusMs != 0) {
        if (autoAdd) {
            onAcceptNewGameAutoTrack();
        } else if (suggest) {
            SuggestCandidate();
        }
    }
    mHistory.clear();
}

void ProcessTracker::SuggestCandidate() {
    if (!mApplication->IsMainWindowVisible()) {
        return;
    }
    auto& last = mConfiguration->GetAppConfig().GetLastSyncGame();
    const Util::Process& process = mCandidate.process;
    const bool sameGame =
        last.GetPath() == Util::ToUtf8(process.path) &&
        (process.runtimePath.empty() || (last.GetSandboxTarget() == Util::ToUtf8(process.runtimePath) &&
                                         last.GetSandboxName() == Util::ToUtf8(process.name)));
    if (sameGame) {
        mAutoStartSyncingGameName = process.runtimePath.empty()
                                        ? QString::fromStdWString(Util::GetAppDisplayName(process.path))
                                        : QString::fromStdWString(process.name);
        emit AutoStartSyncingGameNameChanged();
        mConfiguration->GetAppConfig().SetAutoStartSuggestion(false);
        return;
    }
    last.SetPath(Util::ToUtf8(process.path));
    if (!process.runtimePath.empty()) {
        last.SetSandboxTarget(Util::ToUtf8(process.runtimePath));
        last.SetSandboxName(Util::ToUtf8(process.name));
    } else {
        last.ResetSandboxTarget();
        last.ResetSandboxName();
    }
}

void ProcessTracker::onAcceptNewGameAutoTrack() {
    const Util::Process& process = mCandidate.process;
    const auto& preset = mConfiguration->GetCoreConfig().GetAppMode().GetGames();
    onCreateNewGameAutoTrack(QString::fromStdWString(process.path), QString::fromStdWString(process.runtimePath),
                             QString::fromStdWString(process.name), 0, false, static_cast<int>(preset.GetDefault()), -1,
                             false);
}

void ProcessTracker::OnStreamingChanged(SyncReason aReason) {
    if (mApplication->IsStreaming() || aReason == SyncReason::Automatic) {
        return;
    }
    bool anyStarted = false;
    for (const auto& game : mTrackedGames) {
        if (game->startedByTracker) {
            game->startedByTracker = false;
            game->enabled = aReason != SyncReason::User;
            anyStarted = true;
        }
    }
    if (anyStarted) {
        mApplication->SelectCaptureOption(GamesDefaultPreset(), GamesModeName());
        emit AutoStopSync();
    }
}

// ---------------------------------------------------------------------------------------------
// Tracked games and their cards

void ProcessTracker::LoadGameCards() {
    auto& games = mConfiguration->GetAppConfig().GetTrackingGames();
    for (std::size_t index = 0; index < games.Size(); ++index) {
        const auto& entry = games[index];
        const auto name = std::find(mGamePresetNames.begin(), mGamePresetNames.end(), entry.GetGamePreset());
        const int gamePreset = name == mGamePresetNames.end() ? mDefaultGamePresetIndex
                                                              : static_cast<int>(name - mGamePresetNames.begin());
        CreateGameCard(entry.GetPath(), entry.GetSandboxTarget(), entry.GetSandboxName(), entry.GetEnabled(),
                       static_cast<int>(entry.GetPreset()), gamePreset, entry.GetAudioEnabled(), entry.GetGameTitle(),
                       entry.GetEntertainmentArea(), entry.GetAIDetectGameEventsEnabled(), entry.GetAISelectedAdapter(),
                       static_cast<int>(entry.GetAIEffectIntensity()));
    }
    PublishCards();
}

GameCardDataObject* ProcessTracker::CreateGameCard(const std::string& path, const std::string& sandboxTarget,
                                                   const std::string& sandboxName, bool enabled, int preset,
                                                   int gamePreset, bool audioEnabled, const std::string& title,
                                                   const std::string& areaId, bool aiEnabled, uint64_t aiAdapter,
                                                   int aiIntensity) {
    auto record = std::make_shared<ProcessToTrack>();
    record->iconSource = MakeIconSource(Util::ToWide(sandboxTarget.empty() ? path : sandboxTarget));
    record->bundlePath = Util::GetAppBundlePath(Util::ToWide(path));
    record->sandboxBundlePath = Util::GetAppBundlePath(Util::ToWide(sandboxTarget));
    record->disableFullScreenOptimization = Util::IsFullScreenOptimizationDisabled(record->bundlePath);
    record->entertainmentAreaIdx = areaId.empty() ? -1 : mApplication->GetAreaIndexById(areaId);
    record->sandboxName = Util::ToWide(sandboxName);
    if (!title.empty()) {
        record->gameTitle = title;
    } else if (!sandboxName.empty()) {
        record->gameTitle = sandboxName;
    } else {
        record->gameTitle = Util::ToUtf8(Util::GetAppDisplayName(record->bundlePath));
    }
    record->enabled = enabled;
    record->preset = preset;
    record->gamePreset = gamePreset;
    record->audioEnabled = audioEnabled;
    record->aiDetectGameEventsEnabled = aiEnabled;
    record->aiSelectedAdapter = aiAdapter;
    record->aiEffectIntensity = aiIntensity;
    record->cardId = mCardCounter++;
    record->isSandboxedGame = !record->sandboxBundlePath.empty();
    mTrackedGames.push_back(record);

    auto* card = new GameCardDataObject(record, mContext);
    mCards.prepend(card);
    connect(card, &GameCardDataObject::EnabledChanged, this, &ProcessTracker::OnProcessToTrackEnabledChanged);
    connect(card, &GameCardDataObject::PresetChanged, this, &ProcessTracker::OnProcessTotrackPresetChanged);
    connect(card, &GameCardDataObject::GamePresetChanged, this, &ProcessTracker::OnProcessTotrackGamePresetChanged);
    connect(card, &GameCardDataObject::AudioEnabledChanged, this, &ProcessTracker::OnProcessToTrackAudioEnabledChanged);
    connect(card, &GameCardDataObject::DisableFullScreenOptimizationChanged, this,
            &ProcessTracker::OnProcessToTrackDisableFullScreenOptimizationChanged);
    connect(card, &GameCardDataObject::GameTitleChanged, this, &ProcessTracker::OnGameTitleChanged);
    connect(card, &GameCardDataObject::EntertainmentAreaIdxChanged, this,
            &ProcessTracker::OnProcessToTrackEntertainmentAreaIdxChanged);
    connect(card, &GameCardDataObject::AIDetectGameEventsEnabledChanged, this,
            &ProcessTracker::OnAIDetectGameEventsEnabledChanged);
    connect(card, &GameCardDataObject::AISelectedAdapterChanged, this, &ProcessTracker::OnAISelectedAdapterChanged);
    connect(card, &GameCardDataObject::AIEffectIntensityChanged, this, &ProcessTracker::OnAIEffectIntensityChanged);
    return card;
}

std::string ProcessTracker::MakeIconSource(const std::wstring& target) const {
    std::string iconPath = Util::GetAppIconPath(target);
    std::string source;
    if (iconPath.empty()) {
        // No icon theme on this machine has a generic one: the program's own games icon.
        source = kShippedGameIcon;
    } else if (EndsWith(iconPath, ".app")) {
        source = "Image://Icon/0/" + iconPath;
    } else if (EndsWith(iconPath, ".icns")) {
        source = "Image://Icon/" + iconPath;
    } else {
        // Icon paths here are absolute: the file URL takes them as they are.
        source = QUrl::fromLocalFile(QString::fromStdString(iconPath)).toString().toStdString();
    }
    Util::ReplaceBackslashes(source);
    return source;
}

void ProcessTracker::RefreshSandboxTarget(ProcessToTrack& record, const std::wstring& sandboxTarget) {
    const std::wstring bundle = Util::GetAppBundlePath(sandboxTarget);
    if (bundle == record.sandboxBundlePath) {
        return;
    }
    record.sandboxBundlePath = bundle;
    record.iconSource = MakeIconSource(sandboxTarget);
    if (GameCardDataObject* card = FindCard(record.cardId)) {
        emit card->IconSourceChanged();
    }
    if (Config::TrackingGame* entry = FindEntry(record)) {
        entry->SetSandboxTarget(Util::ToUtf8(bundle));
    }
}

void ProcessTracker::onCreateNewGameAutoTrack(QString aPath, QString aSandboxTarget, QString aSandboxName,
                                              int aAddGameMethod, bool aEnabled, int aPreset, int aGamePreset,
                                              bool aAudioEnabled) {
    std::wstring path = aPath.toStdWString();
    std::wstring sandboxName = aSandboxName.toStdWString();
    const std::wstring sandboxTarget = aSandboxTarget.toStdWString();
    ApplyMinecraftRule(sandboxName, path, sandboxTarget);
    const std::wstring bundle = Util::GetAppBundlePath(path);
    if (bundle.empty()) {
        return;
    }
    for (const auto& record : mTrackedGames) {
        if ((record->bundlePath == bundle || record->sandboxBundlePath == bundle) &&
            (sandboxTarget.empty() || record->sandboxName == sandboxName)) {
            if (record->isSandboxedGame) {
                RefreshSandboxTarget(*record, sandboxTarget);
            }
            return;
        }
    }
    const int gamePreset = aGamePreset == -1 ? mDefaultGamePresetIndex : aGamePreset;
    const auto& ai = mConfiguration->GetAppConfig().GetAI();
    GameCardDataObject* card =
        CreateGameCard(Util::ToUtf8(path), Util::ToUtf8(sandboxTarget), Util::ToUtf8(sandboxName), aEnabled, aPreset,
                       gamePreset, aAudioEnabled, "", "", ai.GetDetectGameEventsEnabled(), ai.GetPreferedAdapter(),
                       static_cast<int>(ai.GetEffectIntensity()));
    PublishCards();
    const auto& record = *card->GetRecord();
    mConfiguration->GetAppConfig().GetTrackingGames().Add(
        Config::TrackingGame(Util::ToUtf8(path), Util::ToUtf8(sandboxTarget), static_cast<unsigned>(aPreset),
                             GamePresetName(record.gamePreset), aAudioEnabled, aEnabled, Util::ToUtf8(sandboxName), "",
                             "", record.aiDetectGameEventsEnabled, static_cast<unsigned>(record.aiSelectedAdapter),
                             static_cast<unsigned>(record.aiEffectIntensity)));
    mApplication->TrackEvent(kGameListChangedEvent, {AddMethodWord(aAddGameMethod)});
}

void ProcessTracker::onRemoveGameAutoTrack(int aCardId) {
    const auto id = static_cast<uint32_t>(aCardId);
    auto record =
        std::find_if(mTrackedGames.begin(), mTrackedGames.end(), [&](const auto& game) { return game->cardId == id; });
    if (record == mTrackedGames.end() || (*record)->bundlePath.empty()) {
        Util::Log("Warning, trying to remove an unknown game card: %u\n", id);
        return;
    }
    const std::string bundle = Util::ToUtf8((*record)->bundlePath);
    const std::string sandboxName = Util::ToUtf8((*record)->sandboxName);
    mTrackedGames.erase(record);
    if (GameCardDataObject* card = FindCard(id)) {
        mCards.removeOne(card);
        PublishCards();
        // The screen usually removes a card from that card's own handler: delete it afterwards.
        card->deleteLater();
    }
    auto& games = mConfiguration->GetAppConfig().GetTrackingGames();
    for (std::size_t index = 0; index < games.Size(); ++index) {
        if (Util::ToUtf8(Util::GetAppBundlePath(Util::ToWide(games[index].GetPath()))) == bundle &&
            games[index].GetSandboxName() == sandboxName) {
            games.Remove(index);
            break;
        }
    }
    mApplication->TrackEvent(kGameListChangedEvent, {AddMethodWord(-1)});
}

GameCardDataObject* ProcessTracker::FindCard(uint32_t cardId) const {
    for (GameCardDataObject* card : mCards) {
        if (card->GetRecord()->cardId == cardId) {
            return card;
        }
    }
    return nullptr;
}

std::shared_ptr<ProcessToTrack> ProcessTracker::FindRecord(uint32_t cardId) const {
    for (const auto& record : mTrackedGames) {
        if (record->cardId == cardId) {
            return record;
        }
    }
    return nullptr;
}

std::shared_ptr<ProcessToTrack> ProcessTracker::SenderRecord() const {
    const auto* card = qobject_cast<GameCardDataObject*>(sender());
    return card == nullptr ? nullptr : FindRecord(card->GetRecord()->cardId);
}

Config::TrackingGame* ProcessTracker::FindEntry(const ProcessToTrack& record) const {
    auto& games = mConfiguration->GetAppConfig().GetTrackingGames();
    const std::string bundle = Util::ToUtf8(record.bundlePath);
    const std::string sandboxName = Util::ToUtf8(record.sandboxName);
    for (std::size_t index = 0; index < games.Size(); ++index) {
        if (Util::ToUtf8(Util::GetAppBundlePath(Util::ToWide(games[index].GetPath()))) == bundle &&
            games[index].GetSandboxName() == sandboxName) {
            return &games[index];
        }
    }
    return nullptr;
}

bool ProcessTracker::GetAIDetectGameEventsEnabled() const {
    const auto& games = mConfiguration->GetAppConfig().GetTrackingGames();
    for (std::size_t index = 0; index < games.Size(); ++index) {
        if (games[index].GetEnabled() && games[index].GetAIDetectGameEventsEnabled()) {
            return true;
        }
    }
    return false;
}

void ProcessTracker::OnProcessToTrackEnabledChanged() {
    const auto record = SenderRecord();
    if (!record) {
        return;
    }
    record->startedByTracker = false;
    if (auto* entry = FindEntry(*record)) {
        entry->SetEnabled(record->enabled);
        mApplication->TrackEvent(kGameAutoStartChangedEvent, {});
        emit GameEnabledChanged(FindCard(record->cardId));
    }
}

void ProcessTracker::OnProcessTotrackPresetChanged() {
    const auto record = SenderRecord();
    if (auto* entry = record ? FindEntry(*record) : nullptr) {
        entry->SetPreset(static_cast<unsigned>(record->preset));
    }
}

void ProcessTracker::OnProcessTotrackGamePresetChanged() {
    const auto record = SenderRecord();
    if (auto* entry = record ? FindEntry(*record) : nullptr) {
        entry->SetGamePreset(GamePresetName(record->gamePreset));
    }
}

void ProcessTracker::OnProcessToTrackAudioEnabledChanged() {
    const auto record = SenderRecord();
    if (auto* entry = record ? FindEntry(*record) : nullptr) {
        entry->SetAudioEnabled(record->audioEnabled);
    }
}

void ProcessTracker::OnProcessToTrackDisableFullScreenOptimizationChanged() {
    // The switch has no effect on this platform, and nothing of it is stored.
}

void ProcessTracker::OnGameTitleChanged() {
    const auto record = SenderRecord();
    if (auto* entry = record ? FindEntry(*record) : nullptr) {
        entry->SetGameTitle(record->gameTitle);
    }
}

void ProcessTracker::OnProcessToTrackEntertainmentAreaIdxChanged() {
    const auto record = SenderRecord();
    auto* entry = record ? FindEntry(*record) : nullptr;
    std::string areaId;
    if (entry != nullptr && mApplication->GetAreaIdByIndex(record->entertainmentAreaIdx, areaId)) {
        entry->SetEntertainmentArea(areaId);
    }
}

void ProcessTracker::OnAIDetectGameEventsEnabledChanged() {
    const auto record = SenderRecord();
    auto* entry = record ? FindEntry(*record) : nullptr;
    if (entry == nullptr) {
        return;
    }
    const bool before = GetAIDetectGameEventsEnabled();
    entry->SetAIDetectGameEventsEnabled(record->aiDetectGameEventsEnabled);
    if (GetAIDetectGameEventsEnabled() != before) {
        emit AIDetectGameEventsEnabledChanged();
    }
}

void ProcessTracker::OnAISelectedAdapterChanged() {
    const auto record = SenderRecord();
    if (auto* entry = record ? FindEntry(*record) : nullptr) {
        entry->SetAISelectedAdapter(static_cast<unsigned>(record->aiSelectedAdapter));
    }
}

void ProcessTracker::OnAIEffectIntensityChanged() {
    const auto record = SenderRecord();
    if (auto* entry = record ? FindEntry(*record) : nullptr) {
        entry->SetAIEffectIntensity(static_cast<unsigned>(record->aiEffectIntensity));
    }
}

void ProcessTracker::OnEntertainmentAreasChanged() {
    for (const auto& record : mTrackedGames) {
        const auto* entry = FindEntry(*record);
        if (entry == nullptr) {
            continue;
        }
        const std::string& areaId = entry->GetEntertainmentArea();
        const int index = areaId.empty() ? -1 : mApplication->GetAreaIndexById(areaId);
        if (index != record->entertainmentAreaIdx) {
            record->entertainmentAreaIdx = index;
            if (GameCardDataObject* card = FindCard(record->cardId)) {
                emit card->EntertainmentAreaIdxChanged();
            }
        }
    }
}

void ProcessTracker::onResetEntertainmentAreaIdx(int aCardId) {
    const auto id = static_cast<uint32_t>(aCardId);
    GameCardDataObject* card = FindCard(id);
    const auto record = FindRecord(id);
    if (card == nullptr || !record) {
        return;
    }
    if (auto* entry = FindEntry(*record)) {
        entry->SetEntertainmentArea("");
    }
    if (record->entertainmentAreaIdx != -1) {
        record->entertainmentAreaIdx = -1;
        emit card->EntertainmentAreaIdxChanged();
    }
}

// ---------------------------------------------------------------------------------------------
// The running-application list

void ProcessTracker::refreshProcessList() {
    if (mAppListRequest) {
        return;
    }
    SetContextProperty("modelProcess", QVariant::fromValue(mEmptyList));
    qDeleteAll(mApplications);
    mApplications.clear();
    const auto explorer = mCoreAccess ? mCoreAccess->GetProcessExplorer() : nullptr;
    if (!explorer) {
        return;
    }
    auto request = std::make_shared<AppListRequest>();
    auto finished = std::make_shared<std::promise<void>>();
    request->done = finished->get_future();
    mAppListRequest = request;
    // The listing thread keeps the request alive until the explorer has filled it.
    std::thread([request, finished, explorer] {
        std::future<void> listed;
        explorer->GetAppListAsync(listed, &request->list);
        if (listed.valid()) {
            listed.wait();
        }
        finished->set_value();
    }).detach();
    mGetAppListCheckTimer.start(kAppListPollMs);
}

void ProcessTracker::OnCheckGetAppList() {
    if (!mAppListRequest || mAppListRequest->done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return;
    }
    QList<ProcessDataObject*> list;
    for (const Util::Process& process : mAppListRequest->list) {
        if (process.path.empty()) {
            continue;
        }
        const bool hosted = !process.runtimePath.empty();
        const QString identity = QString::fromStdWString(hosted ? process.runtimePath : process.path);
        const bool listed = std::any_of(list.begin(), list.end(), [&](const ProcessDataObject* item) {
            return (hosted ? item->GetSandboxTarget() : item->GetPath()) == identity;
        });
        const bool tracked = std::any_of(mTrackedGames.begin(), mTrackedGames.end(), [&](const auto& game) {
            return hosted ? game->sandboxBundlePath == process.runtimePath : game->bundlePath == process.path;
        });
        std::string type;
        if (listed || tracked || IsIgnored(process, type)) {
            continue;
        }
        list.append(
            new ProcessDataObject(QString::fromStdWString(process.name),
                                  QString::fromStdString(MakeIconSource(hosted ? process.runtimePath : process.path)),
                                  QString::fromStdWString(process.path), QString::fromStdWString(process.runtimePath),
                                  QString::fromStdWString(process.name), ParseAppType(type)));
    }
    std::stable_partition(list.begin(), list.end(),
                          [](const ProcessDataObject* item) { return item->GetAppType() == 1; });
    mApplications = list;
    mAppListRequest.reset();
    mGetAppListCheckTimer.stop();
    SetContextProperty("modelProcess", QVariant::fromValue(mApplications));
}

}  // namespace Corvane
