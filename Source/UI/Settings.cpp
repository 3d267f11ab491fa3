#include "Source/UI/Settings.h"

#include <QCoreApplication>
#include <QQmlContext>
#include <QVariantMap>

#include <cmath>

#include "Source/Config/Configuration.h"
#include "Source/Platform/Log.h"
#include "Source/Platform/TextConversions.h"
#include "Source/UI/AdapterDataObject.h"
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
    explicit AudioNotificationSink(Settings* owner) : m_owner(owner) {}
    void Detach() { m_owner = nullptr; }
    void OnAudioDeviceAdded(const AudioSource& source) override {
        if (m_owner) {
            m_owner->OnAudioDeviceAdded(source);
        }
    }
    void OnAudioDeviceRemoved(const AudioSource& source) override {
        if (m_owner) {
            m_owner->OnAudioDeviceRemoved(source);
        }
    }
    void OnDefaultAudioDeviceChanged(const AudioSource& source) override {
        if (m_owner) {
            m_owner->OnDefaultAudioDeviceChanged(source);
        }
    }
    void OnAudioDeviceChanged(const AudioSource& source, int kind) override {
        if (m_owner) {
            m_owner->OnAudioDeviceChanged(source, kind);
        }
    }

private:
    Settings* m_owner;
};

Settings::Settings(QObject* parent) : QObject(parent) {
    setObjectName("Settings");
}

Settings::~Settings() {
    if (m_audioSink) {
        m_audioSink->Detach();
    }
    if (m_audioRows) {
        qDeleteAll(*m_audioRows);
    }
    if (m_adapters) {
        qDeleteAll(*m_adapters);
    }
}

void Settings::Init(const std::shared_ptr<ISettingsHost>& host, QQmlContext* context) {
    m_host = host;
    m_context = context;
    if (m_context) {
        m_context->setContextProperty("settings", this);
    }
    m_generalPreferences = new GeneralPreferences(this);
    m_generalPreferences->Init(host, context);
}

Config::PrivateAppConfig& Settings::App() const {
    return m_host->GetConfiguration()->GetAppConfig();
}

void Settings::Track(bool userAction, unsigned int eventId) {
    if (userAction) {
        m_host->TrackEvent(eventId);
    }
}

void Settings::RefreshLists() {
    m_generalPreferences->Refresh();
    UpdateDisplayList(false);
    UpdateAudioDeviceList();
    UpdateAdapterList();
    RestoreAudioSelection();
    const int stored = static_cast<int>(m_host->GetConfiguration()->GetCoreConfig().GetSyncDelay());
    if (stored != m_syncDelay) {
        m_syncDelay = stored;
        m_host->SetSyncDelay(stored);
        emit SyncDelayChanged();
    }
}

void Settings::UpdateAdapterList() {
    const bool firstCall = !m_adapters;
    if (firstCall) {
        m_adapters = std::make_unique<QList<QObject*>>();
    }
    const std::optional<std::vector<InferenceAdapter>> adapters = m_host->GetInferenceAdapters();
    if (!adapters) {
        return;
    }
    auto rows = std::make_unique<QList<QObject*>>();
    rows->append(new AdapterDataObject(
        0, QCoreApplication::translate("Corvane::Settings", "L-Auto detect best adapter"), this));
    for (const InferenceAdapter& adapter : *adapters) {
        rows->append(new AdapterDataObject(adapter.id, adapter.name, this));
    }
    if (m_context) {
        m_context->setContextProperty("modelAdapterList", QVariant::fromValue(*rows));
    }
    bool same = rows->size() == m_adapters->size();
    for (qsizetype i = 0; same && i < rows->size(); ++i) {
        same = AdapterIdOf(rows->at(i)) == AdapterIdOf(m_adapters->at(i));
    }
    qDeleteAll(*m_adapters);
    m_adapters = std::move(rows);
    if (!firstCall && !same) {
        emit AISelectedAdapterChanged();
    }
}

void Settings::ResetToDefaults() {
    m_generalPreferences->ResetToDefaults();
    SetAutomaticDisplay(true, true);
    SetSelectedAudioDevice(0, false);
    if (m_syncDelay != 0) {
        m_syncDelay = 0;
        m_host->SetSyncDelay(0);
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
        m_host->AppScaleReseted(app.GetAppScale());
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
    if (!m_adapters) {
        return 0;
    }
    const uint32_t stored = App().GetAI().GetPreferedAdapter();
    for (qsizetype row = 0; row < m_adapters->size(); ++row) {
        if (AdapterIdOf(m_adapters->at(row)) == stored) {
            return static_cast<uint32_t>(row);
        }
    }
    return 0;
}

void Settings::SetSyncDelay(int value, bool userAction) {
    if (value == m_syncDelay) {
        return;
    }
    m_syncDelay = value;
    m_host->SetSyncDelay(value);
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
    m_host->TrackEvent(kGamePrefsAutoAdd);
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
    if (!m_adapters || row >= static_cast<uint32_t>(m_adapters->size())) {
        return;
    }
    const uint32_t adapterId = AdapterIdOf(m_adapters->at(static_cast<qsizetype>(row)));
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
    m_context = nullptr;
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
    for (size_t i = 0; i < m_displays.size(); ++i) {
        const Util::Display& display = m_displays[i];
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
    return m_host->GetConfiguration()->GetCoreConfig().GetAutomaticDisplay();
}

Util::Display Settings::Primary() const {
    return m_displays.empty() ? Util::Display() : m_displays.front();
}

void Settings::HandToCapturer(const std::vector<Util::Display>& displays) {
    // The capturer refuses an empty list and keeps its displays; the synchroniser's screen count
    // must then stay as it is too.
    const auto capture = m_host->GetDisplayCapture();
    if (!capture || displays.empty()) {
        return;
    }
    capture->SetDisplays(displays);
    m_host->SetScreenCount(static_cast<int>(displays.size()));
}

void Settings::SetAutomaticDisplay(bool value, bool userAction) {
    m_host->GetConfiguration()->GetCoreConfig().SetAutomaticDisplay(value);
    auto& preferred = App().GetPreferredMonitor();
    if (userAction && value) {
        m_host->TrackEvent(kScreenAutodetect);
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
    if (aIdx < 0 || aIdx >= static_cast<int>(m_displays.size())) {
        return;
    }
    const std::string identifier = Util::ToUtf8(m_displays[static_cast<size_t>(aIdx)].identifier);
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
        m_host->TrackEvent(kScreenSelect);
    }
    if (!m_batch) {
        ApplyPreferredDisplays(aUserAction);
    }
}

std::vector<Util::Display> Settings::PreferredCaptureList(size_t& entries) const {
    const auto& preferred = App().GetPreferredMonitor();
    entries = preferred.Size();
    std::vector<Util::Display> list;
    for (size_t p = 0; p < preferred.Size(); ++p) {
        for (const Util::Display& display : m_displays) {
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
    m_host->SetCaptureZoneResetted(true);
    HandToCapturer(list);
    if (!userAction) {
        emit DisplayListChanged();
    }
    m_batch = false;
}

bool Settings::RestorePreferredDisplays() {
    size_t entries = 0;
    const std::vector<Util::Display> found = PreferredCaptureList(entries);
    if (entries == 0 || found.size() != entries) {
        return false;
    }
    App().GetPreferredMonitor().Assign({});
    m_host->GetConfiguration()->GetCoreConfig().SetAutomaticDisplay(false);
    emit AutomaticDisplayChanged();
    m_batch = true;
    for (const Util::Display& display : found) {
        selectDisplay(display.index, true, false);
    }
    ApplyPreferredDisplays(false);
    return true;
}

void Settings::OnDisplaysChanged() {
    if (m_context) {
        UpdateDisplayList(true);
    }
}

void Settings::UpdateDisplayList(bool report) {
    const auto capture = m_host->GetDisplayCapture();
    if (!capture) {
        return;
    }
    const std::vector<Util::Display> previous = m_displays;
    m_displays = m_host->EnumerateDisplays();
    if (m_displays.empty()) {
        Util::Log("Error, no display detected!\n");
        capture->SetDisplays({Util::Display()});
        return;
    }
    bool changed = previous.size() != m_displays.size();
    for (size_t i = 0; !changed && i < m_displays.size(); ++i) {
        changed = !SameIdentity(previous[i], m_displays[i]);
    }
    if (changed && report) {
        m_host->TrackEvent(kScreenListChanged);
    }

    if (GetAutomaticDisplay()) {
        if (RestorePreferredDisplays()) {
            return;
        }
        const Util::Display oldPrimary = previous.empty() ? Util::Display() : previous.front();
        const Util::Display& newPrimary = m_displays.front();
        if (!SameIdentity(oldPrimary, newPrimary)) {
            if (!SameGeometry(oldPrimary, newPrimary)) {
                m_host->SetCaptureZoneResetted(true);
            }
            HandToCapturer({newPrimary});
            if (report) {
                m_host->TrackEvent(kScreenSelect);
            }
        } else if (!SameGeometry(oldPrimary, newPrimary)) {
            m_host->SetCaptureZoneResetted(true);
            HandToCapturer({newPrimary});
        } else if (capture->GetDisplays().empty()) {
            HandToCapturer({newPrimary});
        }
        emit DisplayListChanged();
        return;
    }

    m_host->SetCaptureZoneResetted(true);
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
        title = m_systemOutputTitle;
    } else if (source.uid == L"input") {
        title = m_systemInputTitle;
    }
    QString icon = QString::fromStdString(source.icon);
    if (icon.isEmpty()) {
        icon = source.isOutput ? "../Images/DailyUI/ICO_speaker.png" : "../Images/DailyUI/ICO_micro.png";
    }
    return new AudioDeviceDataObject(title, icon, this);
}

void Settings::PublishAudioRows() {
    if (m_context && m_audioRows) {
        m_context->setContextProperty("modelAudioDevicesList", QVariant::fromValue(*m_audioRows));
    }
}

int Settings::FindAudioSource(const std::wstring& uid) const {
    for (size_t i = 0; i < m_audioSources.size(); ++i) {
        if (m_audioSources[i].uid == uid) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Settings::UpdateAudioDeviceList() {
    if (!m_audioRows) {
        m_audioRows = std::make_unique<QList<QObject*>>();
    }
    const auto service = m_host->GetAudioService();
    if (!service) {
        return;
    }
    if (m_systemOutputTitle.isEmpty()) {
        m_systemInputTitle = QCoreApplication::translate("Corvane::Settings", "L-Default system input");
        m_systemOutputTitle = QCoreApplication::translate("Corvane::Settings", "L-Default system output");
    }
    m_audioSources = service->GetSources();
    if (!m_audioSink) {
        m_audioSink = std::make_shared<AudioNotificationSink>(this);
    }
    service->RegisterSink(m_audioSink);
    for (const AudioSource& source : m_audioSources) {
        m_audioRows->append(MakeAudioRow(source));
    }
    PublishAudioRows();
}

void Settings::RestoreAudioSelection() {
    if (!m_host->GetAudioCapture()) {
        return;
    }
    const std::string preferred = m_host->GetConfiguration()->GetCoreConfig().GetPreferredAudioDevice();
    const int found = preferred.empty() ? -1 : FindAudioSource(Util::ToWide(preferred));
    SetSelectedAudioDevice(found >= 0 ? found : 0, false);
}

void Settings::SetSelectedAudioDevice(int row, bool userAction) {
    if (row == m_selectedAudioDevice || row < 0 || row >= static_cast<int>(m_audioSources.size())) {
        return;
    }
    m_selectedAudioDevice = row;
    auto& core = m_host->GetConfiguration()->GetCoreConfig();
    const auto capture = m_host->GetAudioCapture();
    if (row != 0) {
        const AudioSource& source = m_audioSources[static_cast<size_t>(row)];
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
            for (const AudioSource& source : m_audioSources) {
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
    if (!m_audioRows || FindAudioSource(source.uid) >= 0) {
        return;
    }
    size_t position = 0;
    while (position < m_audioSources.size() &&
           (!m_audioSources[position].isApplication || m_audioSources[position].name < source.name)) {
        ++position;
    }
    m_audioSources.insert(m_audioSources.begin() + static_cast<std::ptrdiff_t>(position), source);
    m_audioRows->insert(static_cast<qsizetype>(position), MakeAudioRow(source));
    PublishAudioRows();

    const int row = static_cast<int>(position);
    if (m_selectedAudioDevice == 0) {
        const std::string preferred = m_host->GetConfiguration()->GetCoreConfig().GetPreferredAudioDevice();
        if (!preferred.empty() && Util::ToWide(preferred) == source.uid) {
            SetSelectedAudioDevice(row, false);
        }
    } else if (row <= m_selectedAudioDevice) {
        SetSelectedAudioDevice(m_selectedAudioDevice + 1, false);
    }
}

void Settings::OnAudioDeviceRemoved(const AudioSource& source) {
    int defaultRow = -1;
    for (size_t i = 0; i < m_audioSources.size() && defaultRow < 0; ++i) {
        if (m_audioSources[i].isDefault) {
            defaultRow = static_cast<int>(i);
        }
    }
    const int row = FindAudioSource(source.uid);
    if (row < 0 || !m_audioRows) {
        return;
    }
    m_audioSources.erase(m_audioSources.begin() + row);
    QObject* removed = m_audioRows->takeAt(row);
    PublishAudioRows();
    // QML has dropped the row with the republished list; without this the rows of every
    // application that ever played sound would pile up for the whole session.
    removed->deleteLater();

    if (row == m_selectedAudioDevice || (m_selectedAudioDevice == 0 && row == defaultRow)) {
        m_selectedAudioDevice = -1;
        SetSelectedAudioDevice(0, false);
    } else if (row < m_selectedAudioDevice) {
        const int same = m_selectedAudioDevice - 1;
        m_selectedAudioDevice = -1;
        SetSelectedAudioDevice(same, false);
    }
}

void Settings::OnDefaultAudioDeviceChanged(const AudioSource& source) {
    for (AudioSource& entry : m_audioSources) {
        entry.isDefault = entry.uid == source.uid;
    }
}

void Settings::OnAudioDeviceChanged(const AudioSource& source, int kind) {
    const int row = FindAudioSource(source.uid);
    if (kind != 0 || row < 0 || !m_audioRows) {
        return;
    }
    m_audioSources[static_cast<size_t>(row)] = source;
    static_cast<AudioDeviceDataObject*>(m_audioRows->at(row))->SetTitle(QString::fromStdWString(source.name));
}

}  // namespace Corvane
