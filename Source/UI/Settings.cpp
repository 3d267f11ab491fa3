#include "Source/UI/Settings.h"

#include <QCoreApplication>
#include <QQmlContext>
#include <QVariantMap>

#include <cmath>

#include "Source/Config/Configuration.h"
#include "Source/Platform/Log.h"
#include "Source/Platform/TextConversions.h"
#include "Source/UI/AdapterDataObject.h"
#include "Source/UI/AppUtil.h"
#include "Source/UI/AudioDeviceDataObject.h"

namespace Corvane {

namespace {

enum AnalyticsEvent : unsigned int {
    kDisplayWirelessDelay = 61,
    kGeneralBetaUser = 74,
    kMessagesProductsAndServices = 81,
    kMessagesTipsAndRecommendations = 82,
    kGamePrefsAutoAdd = 87,
    kGamePrefsAIDetectGameEvents = 90,
    kGamePrefsAIDeviceSelect = 91,
    kGamePrefsAIIntensitySelect = 92,
};

uint32_t AdapterIdOf(QObject* row) {
    return static_cast<AdapterDataObject*>(row)->GetAdapterId();
}

}  // namespace

// Passes the audio service's events on to the controller while it exists.
class Settings::AudioNotificationSink : public IAudioSourceSink {
public:
    explicit AudioNotificationSink(Settings* owner) : mOwner(owner) {}
    void Detach() { mOwner = nullptr; }
    void OnAudioDeviceAdded(const AudioSource& source) override {
        if (mOwner) {
            mOwner->OnAudioDeviceAdded(source);
        }
    }
    void OnAudioDeviceRemoved(const AudioSource& source) override {
        if (mOwner) {
            mOwner->OnAudioDeviceRemoved(source);
        }
    }
    void OnDefaultAudioDeviceChanged(const AudioSource& source) override {
        if (mOwner) {
            mOwner->OnDefaultAudioDeviceChanged(source);
        }
    }
    void OnAudioDeviceChanged(const AudioSource& source, int kind) override {
        if (mOwner) {
            mOwner->OnAudioDeviceChanged(source, kind);
        }
    }

private:
    Settings* mOwner;
};

Settings::Settings(QObject* parent) : QObject(parent) {
    setObjectName("Settings");
}

Settings::~Settings() {
    if (mAudioSink) {
        mAudioSink->Detach();
    }
    if (mAudioRows) {
        qDeleteAll(*mAudioRows);
    }
    if (mAdapters) {
        qDeleteAll(*mAdapters);
    }
}

void Settings::Init(const std::shared_ptr<ISettingsHost>& host, QQmlContext* context) {
    mHost = host;
    mContext = context;
    if (mContext) {
        mContext->setContextProperty("settings", this);
    }
    connect(&AppUtil::Instance(), &AppUtil::AppIsAboutToQuit, this, &Settings::OnAppIsAboutToQuit);
    if (const auto driver = host->GetGraphicsDriver()) {
        // The driver outlives this object: a change after it is gone finds the pointer empty.
        driver->AddDisplayChangedCallback([self = QPointer<Settings>(this)] {
            if (self) {
                self->OnDisplaysChanged();
            }
        });
    }
    mGeneralPreferences = new GeneralPreferences(this);
    mGeneralPreferences->Init(host, context);
}

Config::PrivateAppConfig& Settings::App() const {
    return mHost->GetConfiguration()->GetAppConfig();
}

void Settings::Track(bool userAction, unsigned int eventId) {
    if (userAction) {
        mHost->TrackEvent(eventId);
    }
}

void Settings::RefreshLists() {
    mGeneralPreferences->Refresh();
    UpdateDisplayList(false);
    UpdateAudioDeviceList();
    UpdateAdapterList();
    RestoreAudioSelection();
    const int stored = static_cast<int>(mHost->GetConfiguration()->GetCoreConfig().GetSyncDelay());
    if (stored != mSyncDelay) {
        mSyncDelay = stored;
        mHost->SetSyncDelay(stored);
        emit SyncDelayChanged();
    }
}

void Settings::UpdateAdapterList() {
    const bool firstCall = !mAdapters;
    if (firstCall) {
        mAdapters = std::make_unique<QList<QObject*>>();
    }
    const std::optional<std::vector<InferenceAdapter>> adapters = mHost->GetInferenceAdapters();
    if (!adapters) {
        return;
    }
    auto rows = std::make_unique<QList<QObject*>>();
    rows->append(
        new AdapterDataObject(0, QCoreApplication::translate("Corvane::Settings", "L-Auto detect best adapter"), this));
    for (const InferenceAdapter& adapter : *adapters) {
        rows->append(new AdapterDataObject(adapter.id, adapter.name, this));
    }
    if (mContext) {
        mContext->setContextProperty("modelAdapterList", QVariant::fromValue(*rows));
    }
    bool same = rows->size() == mAdapters->size();
    for (qsizetype i = 0; same && i < rows->size(); ++i) {
        same = AdapterIdOf(rows->at(i)) == AdapterIdOf(mAdapters->at(i));
    }
    qDeleteAll(*mAdapters);
    mAdapters = std::move(rows);
    if (!firstCall && !same) {
        emit AISelectedAdapterChanged();
    }
}

void Settings::ResetToDefaults() {
    mGeneralPreferences->ResetToDefaults();
    SetAutomaticDisplay(true, true);
    SetSelectedAudioDevice(0, false);
    if (mSyncDelay != 0) {
        mSyncDelay = 0;
        mHost->SetSyncDelay(0);
        emit SyncDelayChanged();
    }
    SetAIDetectGameEventsEnabled(false, false);
    SetAISelectedAdapter(0, true);

    auto& app = App();
    const float previousScale = app.GetAppScale();
    app.ResetTipsAndRecommendationsEnabled();
    app.ResetProductsAndServicesEnabled();
    app.ResetAutoAddGamesToSync();
    app.ResetAppScale();
    app.ResetBetaUser();
    emit TipsAndRecommendationsEnabledChanged();
    emit ProductsAndServicesEnabledChanged();
    emit AutoAddGamesChanged();
    emit BetaUserChanged();
    emit AIDetectGameEventsEnabledChanged();
    if (app.GetAppScale() != previousScale) {
        emit AppScaleChanged();
        mHost->AppScaleReseted(app.GetAppScale());
    }
}

bool Settings::GetProductsAndServicesEnabled() const {
    return App().GetProductsAndServicesEnabled();
}
bool Settings::GetTipsAndRecommendationsEnabled() const {
    return App().GetTipsAndRecommendationsEnabled();
}
QString Settings::GetLastFeedbackSentTime() const {
    return QString::fromStdString(App().GetFeedback().GetLastFeedbackSentTime());
}
bool Settings::GetAutoAddGames() const {
    return App().GetAutoAddGamesToSync();
}
float Settings::GetAppScale() const {
    return App().GetAppScale();
}
bool Settings::GetDontAskAgainFeedback() const {
    return App().GetFeedback().GetDontAskAgain();
}
bool Settings::GetAutoStartCorvaneSuggestion() const {
    return App().GetAutoStartCorvaneSuggestion();
}
bool Settings::GetBetaUser() const {
    return App().GetBetaUser();
}
bool Settings::GetAIDetectGameEventsEnabled() const {
    return App().GetAI().GetDetectGameEventsEnabled();
}
uint32_t Settings::GetAIEffectIntensity() const {
    return App().GetAI().GetEffectIntensity();
}

uint32_t Settings::GetAISelectedAdapter() const {
    if (!mAdapters) {
        return 0;
    }
    const uint32_t stored = App().GetAI().GetPreferedAdapter();
    for (qsizetype row = 0; row < mAdapters->size(); ++row) {
        if (AdapterIdOf(mAdapters->at(row)) == stored) {
            return static_cast<uint32_t>(row);
        }
    }
    return 0;
}

void Settings::SetSyncDelay(int value, bool userAction) {
    if (value == mSyncDelay) {
        return;
    }
    mSyncDelay = value;
    mHost->SetSyncDelay(value);
    Track(userAction, kDisplayWirelessDelay);
    emit SyncDelayChanged();
}

void Settings::SetProductsAndServicesEnabled(bool value, bool userAction) {
    if (App().GetProductsAndServicesEnabled() == value) {
        return;
    }
    App().SetProductsAndServicesEnabled(value);
    Track(userAction, kMessagesProductsAndServices);
    emit ProductsAndServicesEnabledChanged();
}

void Settings::SetTipsAndRecommendationsEnabled(bool value, bool userAction) {
    if (App().GetTipsAndRecommendationsEnabled() == value) {
        return;
    }
    App().SetTipsAndRecommendationsEnabled(value);
    Track(userAction, kMessagesTipsAndRecommendations);
    emit TipsAndRecommendationsEnabledChanged();
}

void Settings::SetLastFeedbackSentTime(const QString& value) {
    App().GetFeedback().SetLastFeedbackSentTime(value.toStdString());
    emit LastFeedbackSentTimeChanged();
}

void Settings::SetAutoAddGames(bool value) {
    if (App().GetAutoAddGamesToSync() == value) {
        return;
    }
    App().SetAutoAddGamesToSync(value);
    mHost->TrackEvent(kGamePrefsAutoAdd);
    emit AutoAddGamesChanged();
}

void Settings::SetAppScale(float value) {
    const float stored = App().GetAppScale();
    if (stored == value && !std::isnan(value) && !std::isnan(stored)) {
        return;
    }
    App().SetAppScale(value);
    emit AppScaleChanged();
}

void Settings::SetDontAskAgainFeedback(bool value) {
    if (App().GetFeedback().GetDontAskAgain() == value) {
        return;
    }
    App().GetFeedback().SetDontAskAgain(value);
    emit DontAskAgainFeedbackChanged();
}

void Settings::SetAutoStartCorvaneSuggestion(bool value) {
    if (App().GetAutoStartCorvaneSuggestion() == value) {
        return;
    }
    App().SetAutoStartCorvaneSuggestion(value);
    emit AutoStartCorvaneSuggestionChanged();
}

void Settings::SetBetaUser(bool value, bool userAction) {
    if (App().GetBetaUser() == value) {
        return;
    }
    App().SetBetaUser(value);
    Track(userAction, kGeneralBetaUser);
    emit BetaUserChanged();
}

void Settings::SetAIDetectGameEventsEnabled(bool value, bool userAction) {
    if (App().GetAI().GetDetectGameEventsEnabled() == value) {
        return;
    }
    App().GetAI().SetDetectGameEventsEnabled(value);
    Track(userAction, kGamePrefsAIDetectGameEvents);
    emit AIDetectGameEventsEnabledChanged();
}

void Settings::SetAISelectedAdapter(uint32_t row, bool userAction) {
    if (!mAdapters || row >= static_cast<uint32_t>(mAdapters->size())) {
        return;
    }
    const uint32_t adapterId = AdapterIdOf(mAdapters->at(static_cast<qsizetype>(row)));
    if (App().GetAI().GetPreferedAdapter() == adapterId) {
        return;
    }
    App().GetAI().SetPreferedAdapter(adapterId);
    Track(userAction, kGamePrefsAIDeviceSelect);
    emit AISelectedAdapterChanged();
}

void Settings::SetAIEffectIntensity(uint32_t value, bool userAction) {
    if (App().GetAI().GetEffectIntensity() == value) {
        return;
    }
    App().GetAI().SetEffectIntensity(value);
    Track(userAction, kGamePrefsAIIntensitySelect);
    emit AIEffectIntensityChanged();
}

void Settings::OnAppIsAboutToQuit() {
    mContext = nullptr;
}

}  // namespace Corvane

namespace Corvane {

namespace {

constexpr unsigned int kScreenSelect = 24;
constexpr unsigned int kScreenListChanged = 27;
constexpr unsigned int kScreenAutodetect = 28;

bool SameIdentity(const Util::Display& a, const Util::Display& b) {
    return a.displayId == b.displayId && a.index == b.index && a.name == b.name;
}

bool SameGeometry(const Util::Display& a, const Util::Display& b) {
    return a.width == b.width && a.height == b.height && a.localRect == b.localRect && a.bounds == b.bounds;
}

Core::Config::Scalar<std::string> MonitorEntry(const std::string& identifier) {
    return Core::Config::Scalar<std::string>(identifier, Core::Config::NoValidation<std::string>());
}

}  // namespace

QVariantList Settings::GetDisplayList() const {
    const auto& preferred = App().GetPreferredMonitor();
    QVariantList list;
    for (size_t i = 0; i < mDisplays.size(); ++i) {
        const Util::Display& display = mDisplays[i];
        const std::string identifier = Util::ToUtf8(display.identifier);
        bool selected = false;
        for (size_t p = 0; p < preferred.Size() && !selected; ++p) {
            selected = preferred[p].Get() == identifier;
        }
        QVariantMap map;
        map["width"] = static_cast<unsigned int>(display.width);
        map["height"] = static_cast<unsigned int>(display.height);
        map["x"] = display.bounds.x1;
        map["y"] = display.bounds.y1;
        map["desc"] = QString::fromStdWString(display.name);
        map["selected"] = selected;
        map["primary"] = i == 0;
        list.append(map);
    }
    return list;
}

bool Settings::GetAutomaticDisplay() const {
    return mHost->GetConfiguration()->GetCoreConfig().GetAutomaticDisplay();
}

Util::Display Settings::Primary() const {
    return mDisplays.empty() ? Util::Display() : mDisplays.front();
}

void Settings::HandToCapturer(const std::vector<Util::Display>& displays) {
    // The capturer refuses an empty list and keeps its displays; the synchroniser's screen count
    // must then stay as it is too.
    const auto capture = mHost->GetDisplayCapture();
    if (!capture || displays.empty()) {
        return;
    }
    capture->SetDisplays(displays);
    mHost->SetScreenCount(static_cast<int>(displays.size()));
}

void Settings::SetAutomaticDisplay(bool value, bool userAction) {
    mHost->GetConfiguration()->GetCoreConfig().SetAutomaticDisplay(value);
    auto& preferred = App().GetPreferredMonitor();
    if (userAction && value) {
        mHost->TrackEvent(kScreenAutodetect);
        preferred.Assign({});
    }
    const Util::Display primary = Primary();
    if (!value) {
        preferred.Assign({MonitorEntry(Util::ToUtf8(primary.identifier))});
    }
    HandToCapturer({primary});
    emit AutomaticDisplayChanged();
}

void Settings::selectDisplay(int aIdx, bool aSelected, bool aUserAction) {
    if (aIdx < 0 || aIdx >= static_cast<int>(mDisplays.size())) {
        return;
    }
    const std::string identifier = Util::ToUtf8(mDisplays[static_cast<size_t>(aIdx)].identifier);
    auto& preferred = App().GetPreferredMonitor();
    if (aSelected) {
        preferred.Add(MonitorEntry(identifier));
    } else {
        for (size_t i = 0; i < preferred.Size(); ++i) {
            if (preferred[i].Get() == identifier) {
                preferred.Remove(i);
                break;
            }
        }
    }
    if (aUserAction) {
        mHost->TrackEvent(kScreenSelect);
    }
    if (!mBatch) {
        ApplyPreferredDisplays(aUserAction);
    }
}

std::vector<Util::Display> Settings::PreferredCaptureList(size_t& entries) const {
    const auto& preferred = App().GetPreferredMonitor();
    entries = preferred.Size();
    std::vector<Util::Display> list;
    for (size_t p = 0; p < preferred.Size(); ++p) {
        for (const Util::Display& display : mDisplays) {
            if (Util::ToUtf8(display.identifier) == preferred[p].Get()) {
                list.push_back(display);
                break;
            }
        }
    }
    return list;
}

void Settings::ApplyPreferredDisplays(bool userAction) {
    size_t entries = 0;
    const std::vector<Util::Display> list = PreferredCaptureList(entries);
    mHost->SetCaptureZoneResetted(true);
    HandToCapturer(list);
    if (!userAction) {
        emit DisplayListChanged();
    }
    mBatch = false;
}

bool Settings::RestorePreferredDisplays() {
    size_t entries = 0;
    const std::vector<Util::Display> found = PreferredCaptureList(entries);
    if (entries == 0 || found.size() != entries) {
        return false;
    }
    App().GetPreferredMonitor().Assign({});
    mHost->GetConfiguration()->GetCoreConfig().SetAutomaticDisplay(false);
    emit AutomaticDisplayChanged();
    mBatch = true;
    for (const Util::Display& display : found) {
        selectDisplay(display.index, true, false);
    }
    ApplyPreferredDisplays(false);
    return true;
}

void Settings::OnDisplaysChanged() {
    if (mContext) {
        UpdateDisplayList(true);
    }
}

void Settings::UpdateDisplayList(bool report) {
    const auto capture = mHost->GetDisplayCapture();
    if (!capture) {
        return;
    }
    const std::vector<Util::Display> previous = mDisplays;
    mDisplays = mHost->EnumerateDisplays();
    if (mDisplays.empty()) {
        Util::Log("Error, no display detected!\n");
        capture->SetDisplays({Util::Display()});
        return;
    }
    bool changed = previous.size() != mDisplays.size();
    for (size_t i = 0; !changed && i < mDisplays.size(); ++i) {
        changed = !SameIdentity(previous[i], mDisplays[i]);
    }
    if (changed && report) {
        mHost->TrackEvent(kScreenListChanged);
    }

    if (GetAutomaticDisplay()) {
        if (RestorePreferredDisplays()) {
            return;
        }
        const Util::Display oldPrimary = previous.empty() ? Util::Display() : previous.front();
        const Util::Display& newPrimary = mDisplays.front();
        if (!SameIdentity(oldPrimary, newPrimary)) {
            if (!SameGeometry(oldPrimary, newPrimary)) {
                mHost->SetCaptureZoneResetted(true);
            }
            HandToCapturer({newPrimary});
            if (report) {
                mHost->TrackEvent(kScreenSelect);
            }
        } else if (!SameGeometry(oldPrimary, newPrimary)) {
            mHost->SetCaptureZoneResetted(true);
            HandToCapturer({newPrimary});
        } else if (capture->GetDisplays().empty()) {
            HandToCapturer({newPrimary});
        }
        emit DisplayListChanged();
        return;
    }

    mHost->SetCaptureZoneResetted(true);
    size_t entries = 0;
    const std::vector<Util::Display> list = PreferredCaptureList(entries);
    if (list.size() == entries) {
        HandToCapturer(list);
    } else {
        SetAutomaticDisplay(true, false);
    }
    emit DisplayListChanged();
}

}  // namespace Corvane

namespace Corvane {

namespace {

constexpr unsigned int kAudioDeviceSelect = 94;
constexpr unsigned int kAudioDeviceAutodetect = 95;

}  // namespace

QObject* Settings::MakeAudioRow(const AudioSource& source) {
    QString title = QString::fromStdWString(source.name);
    if (source.uid == L"output") {
        title = mSystemOutputTitle;
    } else if (source.uid == L"input") {
        title = mSystemInputTitle;
    }
    QString icon = QString::fromStdString(source.icon);
    if (icon.isEmpty()) {
        icon = source.isOutput ? "../Images/DailyUI/ICO_speaker.png" : "../Images/DailyUI/ICO_micro.png";
    }
    return new AudioDeviceDataObject(title, icon, this);
}

void Settings::PublishAudioRows() {
    if (mContext && mAudioRows) {
        mContext->setContextProperty("modelAudioDevicesList", QVariant::fromValue(*mAudioRows));
    }
}

int Settings::FindAudioSource(const std::wstring& uid) const {
    for (size_t i = 0; i < mAudioSources.size(); ++i) {
        if (mAudioSources[i].uid == uid) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Settings::UpdateAudioDeviceList() {
    if (!mAudioRows) {
        mAudioRows = std::make_unique<QList<QObject*>>();
    }
    const auto service = mHost->GetAudioService();
    if (!service) {
        return;
    }
    if (mSystemOutputTitle.isEmpty()) {
        mSystemInputTitle = QCoreApplication::translate("Corvane::Settings", "L-Default system input");
        mSystemOutputTitle = QCoreApplication::translate("Corvane::Settings", "L-Default system output");
    }
    mAudioSources = service->GetSources();
    if (!mAudioSink) {
        mAudioSink = std::make_shared<AudioNotificationSink>(this);
    }
    service->RegisterSink(mAudioSink);
    for (const AudioSource& source : mAudioSources) {
        mAudioRows->append(MakeAudioRow(source));
    }
    PublishAudioRows();
}

void Settings::RestoreAudioSelection() {
    if (!mHost->GetAudioCapture()) {
        return;
    }
    const std::string preferred = mHost->GetConfiguration()->GetCoreConfig().GetPreferredAudioDevice();
    const int found = preferred.empty() ? -1 : FindAudioSource(Util::ToWide(preferred));
    SetSelectedAudioDevice(found >= 0 ? found : 0, false);
}

void Settings::SetSelectedAudioDevice(int row, bool userAction) {
    if (row == mSelectedAudioDevice || row < 0 || row >= static_cast<int>(mAudioSources.size())) {
        return;
    }
    mSelectedAudioDevice = row;
    const auto configuration = mHost->GetConfiguration();
    auto& core = configuration->GetCoreConfig();
    const auto capture = mHost->GetAudioCapture();
    if (row != 0) {
        const AudioSource& source = mAudioSources[static_cast<size_t>(row)];
        if (core.GetAutomaticAudioDevice()) {
            core.SetAutomaticAudioDevice(false);
            Track(userAction, kAudioDeviceAutodetect);
        }
        core.SetPreferredAudioDevice(Util::ToUtf8(source.uid));
        if (capture) {
            capture->SetAudioSource(source);
            Track(userAction, kAudioDeviceSelect);
        }
    } else {
        if (!core.GetAutomaticAudioDevice()) {
            core.SetAutomaticAudioDevice(true);
            Track(userAction, kAudioDeviceAutodetect);
        }
        if (userAction) {
            core.SetPreferredAudioDevice("");
        }
        if (capture) {
            for (const AudioSource& source : mAudioSources) {
                if (source.isDefault) {
                    capture->SetAudioSource(source);
                    break;
                }
            }
        }
    }
    emit SelectedAudioDeviceChanged();
}

void Settings::OnAudioDeviceAdded(const AudioSource& source) {
    if (!mAudioRows || FindAudioSource(source.uid) >= 0) {
        return;
    }
    size_t position = 0;
    while (position < mAudioSources.size() &&
           (!mAudioSources[position].isApplication || mAudioSources[position].name < source.name)) {
        ++position;
    }
    mAudioSources.insert(mAudioSources.begin() + static_cast<std::ptrdiff_t>(position), source);
    mAudioRows->insert(static_cast<qsizetype>(position), MakeAudioRow(source));
    PublishAudioRows();

    const int row = static_cast<int>(position);
    if (mSelectedAudioDevice == 0) {
        const std::string preferred = mHost->GetConfiguration()->GetCoreConfig().GetPreferredAudioDevice();
        if (!preferred.empty() && Util::ToWide(preferred) == source.uid) {
            SetSelectedAudioDevice(row, false);
        }
    } else if (row <= mSelectedAudioDevice) {
        SetSelectedAudioDevice(mSelectedAudioDevice + 1, false);
    }
}

void Settings::OnAudioDeviceRemoved(const AudioSource& source) {
    int defaultRow = -1;
    for (size_t i = 0; i < mAudioSources.size() && defaultRow < 0; ++i) {
        if (mAudioSources[i].isDefault) {
            defaultRow = static_cast<int>(i);
        }
    }
    const int row = FindAudioSource(source.uid);
    if (row < 0 || !mAudioRows) {
        return;
    }
    mAudioSources.erase(mAudioSources.begin() + row);
    QObject* removed = mAudioRows->takeAt(row);
    PublishAudioRows();
    // QML has dropped the row with the republished list; without this the rows of every
    // application that ever played sound would pile up for the whole session.
    removed->deleteLater();

    if (row == mSelectedAudioDevice || (mSelectedAudioDevice == 0 && row == defaultRow)) {
        mSelectedAudioDevice = -1;
        SetSelectedAudioDevice(0, false);
    } else if (row < mSelectedAudioDevice) {
        const int same = mSelectedAudioDevice - 1;
        mSelectedAudioDevice = -1;
        SetSelectedAudioDevice(same, false);
    }
}

void Settings::OnDefaultAudioDeviceChanged(const AudioSource& source) {
    for (AudioSource& entry : mAudioSources) {
        entry.isDefault = entry.uid == source.uid;
    }
}

void Settings::OnAudioDeviceChanged(const AudioSource& source, int kind) {
    const int row = FindAudioSource(source.uid);
    if (kind != 0 || row < 0 || !mAudioRows) {
        return;
    }
    mAudioSources[static_cast<size_t>(row)] = source;
    static_cast<AudioDeviceDataObject*>(mAudioRows->at(row))->SetTitle(QString::fromStdWString(source.name));
}

}  // namespace Corvane
