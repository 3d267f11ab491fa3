#include "Source/Music/MusicConfigurator.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QQmlContext>

#include <algorithm>
#include <utility>

#include "Source/Config/Configuration.h"
#include "Source/Config/MusicConfig.h"
#include "Source/Platform/Log.h"

namespace Corvane {

namespace {

constexpr float kNegligible = 1e-10f;
constexpr unsigned int kLightChannelsChangedEvent = 93;
const char* const kDropletImage = ":UI/Images/DailyUI/IMG_droplet.png";
const char* const kUserDefinedName = "userDefined";

using UnsignedList = Core::Config::List<Core::Config::Scalar<unsigned int>>;
using FloatList = Core::Config::List<Core::Config::Scalar<float>>;

ColorPaletteData CreateEntryData(int index) {
    ColorPaletteData data;
    data.index = index;
    data.createNewUserDefined = true;
    data.name = kUserDefinedName;
    data.positions.fill(QPointF(0.5, 0.5));
    return data;
}

// The names of the five built-in music palettes, by index.
QString PaletteName(int index) {
    static const char* const names[] = {"HappyEnergetic", "HappyCalm", "MelancholicCalm", "MelancholicEnergic",
                                        "Neutral"};
    return index >= 0 && index < 5 ? names[index] : "User defined";
}

}  // namespace

MusicConfigurator::MusicConfigurator(QObject* parent) : QObject(parent) {}

MusicConfigurator::~MusicConfigurator() {
    qDeleteAll(mPalettes);
}

void MusicConfigurator::Init(QQmlContext* context, const std::shared_ptr<Config::Configuration>& configuration,
                             QObject* appEvents, std::shared_ptr<IMusicConfiguratorHost> host) {
    mContext = context;
    mConfiguration = configuration;
    mHostOnInitialized = std::move(host);
    // By signature: the hub belongs to the user interface, which is built on top of this library.
    if (appEvents != nullptr &&
        !connect(appEvents, SIGNAL(AppIsInitialized(Corvane::TarvoApp*)), this, SLOT(OnHubAppIsInitialized()))) {
        Util::Log("[MusicConfigurator.Init] Unable to connect to the application's signals\n");
    }
    BuildPaletteList();
    PublishPalettes();
    const QPixmap droplet(kDropletImage);
    mDropletCursor = QCursor(droplet, droplet.width() / 2, droplet.height() - 1);
    if (mContext) {
        mContext->setContextProperty("musicConfig", this);
    }
}

void MusicConfigurator::OnAppIsInitialized(const std::shared_ptr<IMusicConfiguratorHost>& host) {
    mHost = host;
    mListener = host ? host->GetMusicConfig() : nullptr;
    FollowStoredPalettes();
    if (mConfiguration && mConfiguration->GetAppConfig().GetDeveloperMode()) {
        emit MinorEventThresholdScaleMinChanged();
        emit MajorEventThresholdAlphaUpReductionTimeChanged();
        emit MinorEventThresholdScaleMaxChanged();
        emit MajorEventThresholdScaleMinChanged();
        emit MajorEventThresholdScaleMaxChanged();
        emit MinorEventThresholdAlphaUpChanged();
        emit MinorEventThresholdAlphaDownChanged();
        emit MajorEventThresholdAlphaDownChanged();
        emit MajorEventThresholdAlphaUpScaleMinChanged();
        emit MajorEventThresholdAlphaUpScaleMaxChanged();
        emit ExpansionMaxChanged();
        emit VolumeNormalizationAlphaDownChanged();
        emit BassScaleMinBassModMinChanged();
        emit BassScaleMaxBassModMinChanged();
        emit BassScaleMinBassModMaxChanged();
        emit BassScaleMaxBassModMaxChanged();
        emit UseLABChanged();
        emit AnchorPitchChanged();
        emit MinFFChanged();
        emit MaxFFChanged();
        emit FfCompressionThresholdChanged();
        emit FfCompressionAlphaUpChanged();
        emit FfCompressionAlphaDownChanged();
        emit BpfGainChanged();
        emit LhpfQScalerChanged();
        emit BpfQScalerChanged();
        emit LpfPeakValueHistorySizeChanged();
        emit SubtleAlphaLABChanged();
        emit SubtleExpansionMinChanged();
        emit SubtleBassModLevelChanged();
        emit SubtleChannelAlphaUpChanged();
        emit SubtleChannelAlphaDownChanged();
        emit SubtleChannelShuffleAlphaChanged();
        emit SubtleOutputGainChanged();
        emit ModerateAlphaLABChanged();
        emit ModerateExpansionMinChanged();
        emit ModerateBassModLevelChanged();
        emit ModerateChannelAlphaUpChanged();
        emit ModerateChannelAlphaDownChanged();
        emit ModerateChannelShuffleAlphaChanged();
        emit ModerateOutputGainChanged();
        emit HighAlphaLABChanged();
        emit HighExpansionMinChanged();
        emit HighBassModLevelChanged();
        emit HighChannelAlphaUpChanged();
        emit HighChannelAlphaDownChanged();
        emit HighChannelShuffleAlphaChanged();
        emit HighOutputGainChanged();
        emit IntenseAlphaLABChanged();
        emit IntenseExpansionMinChanged();
        emit IntenseBassModLevelChanged();
        emit IntenseChannelAlphaUpChanged();
        emit IntenseChannelAlphaDownChanged();
        emit IntenseChannelShuffleAlphaChanged();
        emit IntenseOutputGainChanged();
    }
}

void MusicConfigurator::OnHubAppIsInitialized() {
    OnAppIsInitialized(mHostOnInitialized);
}

void MusicConfigurator::OnAppIsAboutToQuit() {
    mContext = nullptr;
}

void MusicConfigurator::ResetToDefaults() {
    Music().ResetMaxChannelCount();
    emit LightMaxChannelCountChanged();
}

Core::Config::MusicConfig& MusicConfigurator::Music() const {
    return mConfiguration->GetCoreConfig().GetAppMode().GetMusic();
}

template <class T>
T MusicConfigurator::Read(const char* key) const {
    return Music().GetChildAs<Core::Config::Scalar<T>>(key).Get();
}

template <class T>
void MusicConfigurator::Write(const char* key, T value) {
    Music().GetChildAs<Core::Config::Scalar<T>>(key).Set(value);
    ReloadMusicConfig();
}

float MusicConfigurator::ReadBaseFloat(const char* key) const {
    const float value = Read<float>(key);
    return value > -kNegligible && value < kNegligible ? 0.0f : value;
}

float MusicConfigurator::ReadPreset(int preset, const char* key) const {
    return Music().GetPresets()[static_cast<size_t>(preset)].GetChildAs<Core::Config::Scalar<float>>(key).Get();
}

void MusicConfigurator::WritePreset(int preset, const char* key, float value) {
    Music().GetPresets()[static_cast<size_t>(preset)].GetChildAs<Core::Config::Scalar<float>>(key).Set(value);
    ReloadMusicConfig();
}

void MusicConfigurator::ReloadMusicConfig() {
    if (mListener) {
        mListener->ReloadMusicConfig();
    }
}

void MusicConfigurator::ReloadPalettes() {
    if (mListener) {
        mListener->ReloadPalettes();
    }
    FollowStoredPalettes();
}

// The synchroniser removes a stored palette that it cannot play from the configuration whenever it
// reads the palettes, first when it is made, after the list was built. The list is built again
// then, so that every entry's index is the synchroniser's index of the palette it shows.
void MusicConfigurator::FollowStoredPalettes() {
    const auto isUserPalette = [](const QObject* object) {
        const auto* entry = static_cast<const ColorPaletteDataObject*>(object);
        return entry->GetIndex() >= kBuiltInPaletteCount && !entry->GetCreateNewUserDefined();
    };
    const auto shownPalettes = std::count_if(mPalettes.begin(), mPalettes.end(), isUserPalette);
    if (!mConfiguration || static_cast<size_t>(shownPalettes) == Music().GetPalettes().Size()) {
        return;
    }
    const QList<QObject*> shown = std::exchange(mPalettes, {});
    BuildPaletteList();
    PublishPalettes();
    qDeleteAll(shown);
}

int MusicConfigurator::GetMajorEventThresholdAlphaUpReductionTime() const {
    return static_cast<int>(Read<unsigned int>("MajorEventThresholdAlphaUpReductionTime"));
}
void MusicConfigurator::SetMajorEventThresholdAlphaUpReductionTime(int value) {
    Write<unsigned int>("MajorEventThresholdAlphaUpReductionTime", static_cast<unsigned int>(value));
}
float MusicConfigurator::GetMinorEventThresholdScaleMin() const {
    return ReadBaseFloat("MinorEventThresholdScaleMin");
}
void MusicConfigurator::SetMinorEventThresholdScaleMin(float value) {
    Write<float>("MinorEventThresholdScaleMin", value);
}
float MusicConfigurator::GetMinorEventThresholdScaleMax() const {
    return ReadBaseFloat("MinorEventThresholdScaleMax");
}
void MusicConfigurator::SetMinorEventThresholdScaleMax(float value) {
    Write<float>("MinorEventThresholdScaleMax", value);
}
float MusicConfigurator::GetMajorEventThresholdScaleMin() const {
    return ReadBaseFloat("MajorEventThresholdScaleMin");
}
void MusicConfigurator::SetMajorEventThresholdScaleMin(float value) {
    Write<float>("MajorEventThresholdScaleMin", value);
}
float MusicConfigurator::GetMajorEventThresholdScaleMax() const {
    return ReadBaseFloat("MajorEventThresholdScaleMax");
}
void MusicConfigurator::SetMajorEventThresholdScaleMax(float value) {
    Write<float>("MajorEventThresholdScaleMax", value);
}
float MusicConfigurator::GetMinorEventThresholdAlphaUp() const {
    return ReadBaseFloat("MinorEventThresholdAlphaUp");
}
void MusicConfigurator::SetMinorEventThresholdAlphaUp(float value) {
    Write<float>("MinorEventThresholdAlphaUp", value);
}
float MusicConfigurator::GetMinorEventThresholdAlphaDown() const {
    return ReadBaseFloat("MinorEventThresholdAlphaDown");
}
void MusicConfigurator::SetMinorEventThresholdAlphaDown(float value) {
    Write<float>("MinorEventThresholdAlphaDown", value);
}
float MusicConfigurator::GetMajorEventThresholdAlphaDown() const {
    return ReadBaseFloat("MajorEventThresholdAlphaDown");
}
void MusicConfigurator::SetMajorEventThresholdAlphaDown(float value) {
    Write<float>("MajorEventThresholdAlphaDown", value);
}
float MusicConfigurator::GetMajorEventThresholdAlphaUpScaleMin() const {
    return ReadBaseFloat("MajorEventThresholdAlphaUpScaleMin");
}
void MusicConfigurator::SetMajorEventThresholdAlphaUpScaleMin(float value) {
    Write<float>("MajorEventThresholdAlphaUpScaleMin", value);
}
float MusicConfigurator::GetMajorEventThresholdAlphaUpScaleMax() const {
    return ReadBaseFloat("MajorEventThresholdAlphaUpScaleMax");
}
void MusicConfigurator::SetMajorEventThresholdAlphaUpScaleMax(float value) {
    Write<float>("MajorEventThresholdAlphaUpScaleMax", value);
}
float MusicConfigurator::GetExpansionMax() const {
    return ReadBaseFloat("ExpansionMax");
}
void MusicConfigurator::SetExpansionMax(float value) {
    Write<float>("ExpansionMax", value);
}
float MusicConfigurator::GetVolumeNormalizationAlphaDown() const {
    return ReadBaseFloat("VolumeNormalizationAlphaDown");
}
void MusicConfigurator::SetVolumeNormalizationAlphaDown(float value) {
    Write<float>("VolumeNormalizationAlphaDown", value);
}
float MusicConfigurator::GetBassScaleMinBassModMin() const {
    return ReadBaseFloat("BassScaleMinBassModMin");
}
void MusicConfigurator::SetBassScaleMinBassModMin(float value) {
    Write<float>("BassScaleMinBassModMin", value);
}
float MusicConfigurator::GetBassScaleMaxBassModMin() const {
    return ReadBaseFloat("BassScaleMaxBassModMin");
}
void MusicConfigurator::SetBassScaleMaxBassModMin(float value) {
    Write<float>("BassScaleMaxBassModMin", value);
}
float MusicConfigurator::GetBassScaleMinBassModMax() const {
    return ReadBaseFloat("BassScaleMinBassModMax");
}
void MusicConfigurator::SetBassScaleMinBassModMax(float value) {
    Write<float>("BassScaleMinBassModMax", value);
}
float MusicConfigurator::GetBassScaleMaxBassModMax() const {
    return ReadBaseFloat("BassScaleMaxBassModMax");
}
void MusicConfigurator::SetBassScaleMaxBassModMax(float value) {
    Write<float>("BassScaleMaxBassModMax", value);
}
bool MusicConfigurator::GetUseLAB() const {
    return Read<bool>("UseLAB");
}
void MusicConfigurator::SetUseLAB(bool value) {
    Write<bool>("UseLAB", value);
}
int MusicConfigurator::GetAnchorPitch() const {
    return static_cast<int>(Read<unsigned int>("AnchorPitch"));
}
void MusicConfigurator::SetAnchorPitch(int value) {
    Write<unsigned int>("AnchorPitch", static_cast<unsigned int>(value));
}
int MusicConfigurator::GetMinFF() const {
    return static_cast<int>(Read<unsigned int>("MinFF"));
}
void MusicConfigurator::SetMinFF(int value) {
    Write<unsigned int>("MinFF", static_cast<unsigned int>(value));
}
int MusicConfigurator::GetMaxFF() const {
    return static_cast<int>(Read<unsigned int>("MaxFF"));
}
void MusicConfigurator::SetMaxFF(int value) {
    Write<unsigned int>("MaxFF", static_cast<unsigned int>(value));
}
float MusicConfigurator::GetFfCompressionThreshold() const {
    return ReadBaseFloat("FFCompressionThreshold");
}
void MusicConfigurator::SetFfCompressionThreshold(float value) {
    Write<float>("FFCompressionThreshold", value);
}
float MusicConfigurator::GetFfCompressionAlphaUp() const {
    return ReadBaseFloat("FFCompressionAlphaUp");
}
void MusicConfigurator::SetFfCompressionAlphaUp(float value) {
    Write<float>("FFCompressionAlphaUp", value);
}
float MusicConfigurator::GetFfCompressionAlphaDown() const {
    return ReadBaseFloat("FFCompressionAlphaDown");
}
void MusicConfigurator::SetFfCompressionAlphaDown(float value) {
    Write<float>("FFCompressionAlphaDown", value);
}
float MusicConfigurator::GetBpfGain() const {
    return ReadBaseFloat("BPFGain");
}
void MusicConfigurator::SetBpfGain(float value) {
    Write<float>("BPFGain", value);
}
float MusicConfigurator::GetLhpfQScaler() const {
    return ReadBaseFloat("LHPFQScaler");
}
void MusicConfigurator::SetLhpfQScaler(float value) {
    Write<float>("LHPFQScaler", value);
}
float MusicConfigurator::GetBpfQScaler() const {
    return ReadBaseFloat("BPFQScaler");
}
void MusicConfigurator::SetBpfQScaler(float value) {
    Write<float>("BPFQScaler", value);
}
int MusicConfigurator::GetLpfPeakValueHistorySize() const {
    return static_cast<int>(Read<unsigned int>("LPFPeakValueHistorySize"));
}
void MusicConfigurator::SetLpfPeakValueHistorySize(int value) {
    Write<unsigned int>("LPFPeakValueHistorySize", static_cast<unsigned int>(value));
}
float MusicConfigurator::GetSubtleAlphaLAB() const {
    return ReadPreset(0, "Alpha_LAB");
}
void MusicConfigurator::SetSubtleAlphaLAB(float value) {
    WritePreset(0, "Alpha_LAB", value);
}
float MusicConfigurator::GetSubtleExpansionMin() const {
    return ReadPreset(0, "ExpansionMin");
}
void MusicConfigurator::SetSubtleExpansionMin(float value) {
    WritePreset(0, "ExpansionMin", value);
}
float MusicConfigurator::GetSubtleBassModLevel() const {
    return ReadPreset(0, "BassModLevel");
}
void MusicConfigurator::SetSubtleBassModLevel(float value) {
    WritePreset(0, "BassModLevel", value);
}
float MusicConfigurator::GetSubtleChannelAlphaUp() const {
    return ReadPreset(0, "ChannelAlphaUp");
}
void MusicConfigurator::SetSubtleChannelAlphaUp(float value) {
    WritePreset(0, "ChannelAlphaUp", value);
}
float MusicConfigurator::GetSubtleChannelAlphaDown() const {
    return ReadPreset(0, "ChannelAlphaDown");
}
void MusicConfigurator::SetSubtleChannelAlphaDown(float value) {
    WritePreset(0, "ChannelAlphaDown", value);
}
float MusicConfigurator::GetSubtleChannelShuffleAlpha() const {
    return ReadPreset(0, "ChannelShuffleAlpha");
}
void MusicConfigurator::SetSubtleChannelShuffleAlpha(float value) {
    WritePreset(0, "ChannelShuffleAlpha", value);
}
float MusicConfigurator::GetSubtleOutputGain() const {
    return ReadPreset(0, "OutputGain");
}
void MusicConfigurator::SetSubtleOutputGain(float value) {
    WritePreset(0, "OutputGain", value);
}
float MusicConfigurator::GetModerateAlphaLAB() const {
    return ReadPreset(1, "Alpha_LAB");
}
void MusicConfigurator::SetModerateAlphaLAB(float value) {
    WritePreset(1, "Alpha_LAB", value);
}
float MusicConfigurator::GetModerateExpansionMin() const {
    return ReadPreset(1, "ExpansionMin");
}
void MusicConfigurator::SetModerateExpansionMin(float value) {
    WritePreset(1, "ExpansionMin", value);
}
float MusicConfigurator::GetModerateBassModLevel() const {
    return ReadPreset(1, "BassModLevel");
}
void MusicConfigurator::SetModerateBassModLevel(float value) {
    WritePreset(1, "BassModLevel", value);
}
float MusicConfigurator::GetModerateChannelAlphaUp() const {
    return ReadPreset(1, "ChannelAlphaUp");
}
void MusicConfigurator::SetModerateChannelAlphaUp(float value) {
    WritePreset(1, "ChannelAlphaUp", value);
}
float MusicConfigurator::GetModerateChannelAlphaDown() const {
    return ReadPreset(1, "ChannelAlphaDown");
}
void MusicConfigurator::SetModerateChannelAlphaDown(float value) {
    WritePreset(1, "ChannelAlphaDown", value);
}
float MusicConfigurator::GetModerateChannelShuffleAlpha() const {
    return ReadPreset(1, "ChannelShuffleAlpha");
}
void MusicConfigurator::SetModerateChannelShuffleAlpha(float value) {
    WritePreset(1, "ChannelShuffleAlpha", value);
}
float MusicConfigurator::GetModerateOutputGain() const {
    return ReadPreset(1, "OutputGain");
}
void MusicConfigurator::SetModerateOutputGain(float value) {
    WritePreset(1, "OutputGain", value);
}
float MusicConfigurator::GetHighAlphaLAB() const {
    return ReadPreset(2, "Alpha_LAB");
}
void MusicConfigurator::SetHighAlphaLAB(float value) {
    WritePreset(2, "Alpha_LAB", value);
}
float MusicConfigurator::GetHighExpansionMin() const {
    return ReadPreset(2, "ExpansionMin");
}
void MusicConfigurator::SetHighExpansionMin(float value) {
    WritePreset(2, "ExpansionMin", value);
}
float MusicConfigurator::GetHighBassModLevel() const {
    return ReadPreset(2, "BassModLevel");
}
void MusicConfigurator::SetHighBassModLevel(float value) {
    WritePreset(2, "BassModLevel", value);
}
float MusicConfigurator::GetHighChannelAlphaUp() const {
    return ReadPreset(2, "ChannelAlphaUp");
}
void MusicConfigurator::SetHighChannelAlphaUp(float value) {
    WritePreset(2, "ChannelAlphaUp", value);
}
float MusicConfigurator::GetHighChannelAlphaDown() const {
    return ReadPreset(2, "ChannelAlphaDown");
}
void MusicConfigurator::SetHighChannelAlphaDown(float value) {
    WritePreset(2, "ChannelAlphaDown", value);
}
float MusicConfigurator::GetHighChannelShuffleAlpha() const {
    return ReadPreset(2, "ChannelShuffleAlpha");
}
void MusicConfigurator::SetHighChannelShuffleAlpha(float value) {
    WritePreset(2, "ChannelShuffleAlpha", value);
}
float MusicConfigurator::GetHighOutputGain() const {
    return ReadPreset(2, "OutputGain");
}
void MusicConfigurator::SetHighOutputGain(float value) {
    WritePreset(2, "OutputGain", value);
}
float MusicConfigurator::GetIntenseAlphaLAB() const {
    return ReadPreset(3, "Alpha_LAB");
}
void MusicConfigurator::SetIntenseAlphaLAB(float value) {
    WritePreset(3, "Alpha_LAB", value);
}
float MusicConfigurator::GetIntenseExpansionMin() const {
    return ReadPreset(3, "ExpansionMin");
}
void MusicConfigurator::SetIntenseExpansionMin(float value) {
    WritePreset(3, "ExpansionMin", value);
}
float MusicConfigurator::GetIntenseBassModLevel() const {
    return ReadPreset(3, "BassModLevel");
}
void MusicConfigurator::SetIntenseBassModLevel(float value) {
    WritePreset(3, "BassModLevel", value);
}
float MusicConfigurator::GetIntenseChannelAlphaUp() const {
    return ReadPreset(3, "ChannelAlphaUp");
}
void MusicConfigurator::SetIntenseChannelAlphaUp(float value) {
    WritePreset(3, "ChannelAlphaUp", value);
}
float MusicConfigurator::GetIntenseChannelAlphaDown() const {
    return ReadPreset(3, "ChannelAlphaDown");
}
void MusicConfigurator::SetIntenseChannelAlphaDown(float value) {
    WritePreset(3, "ChannelAlphaDown", value);
}
float MusicConfigurator::GetIntenseChannelShuffleAlpha() const {
    return ReadPreset(3, "ChannelShuffleAlpha");
}
void MusicConfigurator::SetIntenseChannelShuffleAlpha(float value) {
    WritePreset(3, "ChannelShuffleAlpha", value);
}
float MusicConfigurator::GetIntenseOutputGain() const {
    return ReadPreset(3, "OutputGain");
}
void MusicConfigurator::SetIntenseOutputGain(float value) {
    WritePreset(3, "OutputGain", value);
}

int MusicConfigurator::GetLightChannelCount() const {
    return static_cast<int>(Music().GetMaxChannelCount());
}

void MusicConfigurator::SetLightChannelCount(int value) {
    if (static_cast<int>(Music().GetMaxChannelCount()) == value) {
        return;
    }
    Music().SetMaxChannelCount(static_cast<unsigned int>(value));
    if (mHost) {
        mHost->TrackEvent(kLightChannelsChangedEvent);
    }
    emit LightMaxChannelCountChanged();
}

void MusicConfigurator::BuildPaletteList() {
    for (int i = 0; i < kBuiltInPaletteCount; ++i) {
        ColorPaletteData data;
        data.index = i;
        data.name = PaletteName(i);
        data.positions.fill(QPointF(0.5, 0.5));
        mPalettes.append(new ColorPaletteDataObject(data));
    }
    const auto& stored = Music().GetPalettes();
    for (size_t j = 0; j < stored.Size(); ++j) {
        const UnsignedList& colours = stored[j].GetColours();
        const FloatList& positions = stored[j].GetPickerPositions();
        ColorPaletteData data;
        data.index = kBuiltInPaletteCount + static_cast<int>(j);
        data.name = kUserDefinedName;
        data.positions.fill(QPointF(0.5, 0.5));
        size_t colour = 0;
        for (size_t v = 0; v + 2 < colours.Size() && colour < kPaletteColorCount; v += 3, ++colour) {
            const unsigned int r = colours[v].Get();
            const unsigned int g = colours[v + 1].Get();
            const unsigned int b = colours[v + 2].Get();
            data.colors[colour] = r < 256 && g < 256 && b < 256
                                      ? QColor(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b))
                                      : QColor();
        }
        size_t position = 0;
        for (size_t v = 0; v + 1 < positions.Size() && position < kPaletteColorCount; v += 2, ++position) {
            data.positions[position] = QPointF(positions[v].Get(), positions[v + 1].Get());
        }
        mPalettes.append(new ColorPaletteDataObject(data));
    }
    if (mPalettes.size() < kMaximumPaletteEntries) {
        AppendCreateEntry();
    }
}

void MusicConfigurator::AppendCreateEntry() {
    mPalettes.append(new ColorPaletteDataObject(CreateEntryData(static_cast<int>(mPalettes.size()))));
}

void MusicConfigurator::PublishPalettes() {
    if (mContext) {
        mContext->setContextProperty("modelColorPalette", QVariant::fromValue(mPalettes));
    }
}

bool MusicConfigurator::ToStoredValues(const QVariantList& colors, const QVariantList& positions,
                                       std::vector<unsigned int>& colorValues, std::vector<float>& positionValues) {
    bool hasColour = false;
    for (const QVariant& value : colors) {
        const QColor color = value.canConvert<QColor>() ? value.value<QColor>() : QColor(0, 0, 0);
        const QColor valid = color.isValid() ? color : QColor(0, 0, 0);
        colorValues.push_back(static_cast<unsigned int>(valid.red()));
        colorValues.push_back(static_cast<unsigned int>(valid.green()));
        colorValues.push_back(static_cast<unsigned int>(valid.blue()));
        hasColour = hasColour || !(valid.red() == valid.green() && valid.green() == valid.blue());
    }
    for (const QVariant& value : positions) {
        const bool isPoint = value.metaType().id() == QMetaType::QPointF || value.metaType().id() == QMetaType::QPoint;
        const QPointF point = isPoint ? value.toPointF() : QPointF();
        positionValues.push_back(static_cast<float>(point.x()));
        positionValues.push_back(static_cast<float>(point.y()));
    }
    return hasColour;
}

void MusicConfigurator::createNewPalette(QVariantList aColors, QVariantList aUVS) {
    if (aColors.size() != kPaletteColorCount) {
        Util::Log("Error in creating new palette, wrong number of colors: %d\n", static_cast<int>(aColors.size()));
        return;
    }
    if (aUVS.size() != kPaletteColorCount) {
        Util::Log("Error in creating new palette, wrong number of uvs: %d\n", static_cast<int>(aUVS.size()));
        return;
    }
    std::vector<unsigned int> colorValues;
    std::vector<float> positionValues;
    if (!ToStoredValues(aColors, aUVS, colorValues, positionValues)) {
        // The synchroniser drops a palette of greys from the configuration; stored anyway, the
        // list's indexes would no longer match the stored palettes. The entry becomes the create
        // entry again.
        Util::Log("Error in creating new palette, no colour that is not a grey\n");
        for (QObject* object : mPalettes) {
            auto* entry = static_cast<ColorPaletteDataObject*>(object);
            if (entry->GetIndex() == static_cast<int>(mPalettes.size()) - 1 && !entry->GetCreateNewUserDefined()) {
                const ColorPaletteData reset = CreateEntryData(entry->GetIndex());
                entry->SetUserDefinedColor(QVariantList(reset.colors.begin(), reset.colors.end()));
                entry->SetUV(QVariantList(reset.positions.begin(), reset.positions.end()));
                entry->SetCreateNewUserDefined(true);
            }
        }
        return;
    }
    UnsignedList colours;
    for (unsigned int value : colorValues) {
        colours.Add(Core::Config::Scalar<unsigned int>(value, Core::Config::NoValidation<unsigned int>()));
    }
    FloatList positions;
    for (float value : positionValues) {
        positions.Add(Core::Config::Scalar<float>(value, Core::Config::NoValidation<float>()));
    }
    Music().GetPalettes().Add(Core::Config::Palette(colours, positions));
    if (mPalettes.size() <= kMaximumPaletteEntries - 1) {
        AppendCreateEntry();
        PublishPalettes();
    }
    ReloadPalettes();
}

void MusicConfigurator::updatePalette(int aIndex, QVariantList aColors, QVariantList aUVS) {
    if (aIndex < kBuiltInPaletteCount) {
        return;
    }
    if (aColors.size() != kPaletteColorCount) {
        Util::Log("Error in palette editing, wrong number of colors: %d\n", static_cast<int>(aColors.size()));
        return;
    }
    if (aUVS.size() != kPaletteColorCount) {
        Util::Log("Error in palette editing, wrong number of uvs: %d\n", static_cast<int>(aUVS.size()));
        return;
    }
    auto& stored = Music().GetPalettes();
    const int position = aIndex - kBuiltInPaletteCount;
    if (static_cast<size_t>(position) >= stored.Size()) {
        Util::Log("Error in palette editing, wrong id: %d %u\n", position, static_cast<unsigned int>(stored.Size()));
        return;
    }
    std::vector<unsigned int> colorValues;
    std::vector<float> positionValues;
    if (!ToStoredValues(aColors, aUVS, colorValues, positionValues)) {
        Util::Log("Error in palette editing, no colour that is not a grey\n");
        return;
    }
    UnsignedList& colours = stored[static_cast<size_t>(position)].GetColours();
    FloatList& positions = stored[static_cast<size_t>(position)].GetPickerPositions();
    // A hand-edited palette may be shorter: it is completed to five colours first.
    while (colours.Size() < colorValues.size()) {
        colours.Add(Core::Config::Scalar<unsigned int>(0, Core::Config::NoValidation<unsigned int>()));
    }
    while (positions.Size() < positionValues.size()) {
        positions.Add(Core::Config::Scalar<float>(0.5f, Core::Config::NoValidation<float>()));
    }
    for (size_t i = 0; i < colorValues.size(); ++i) {
        colours[i].Set(colorValues[i]);
    }
    for (size_t i = 0; i < positionValues.size(); ++i) {
        positions[i].Set(positionValues[i]);
    }
    ReloadPalettes();
}

void MusicConfigurator::deletePalette(int aIndex) {
    if (aIndex <= kBuiltInPaletteCount - 1 || aIndex >= mPalettes.size()) {
        return;
    }
    auto& stored = Music().GetPalettes();
    const int position = aIndex - kBuiltInPaletteCount;
    if (static_cast<size_t>(position) >= stored.Size()) {
        Util::Log("Error in palette deleting, wrong id: %d %u\n", position, static_cast<unsigned int>(stored.Size()));
        return;
    }
    stored.Remove(static_cast<size_t>(position));
    QObject* removed = mPalettes.takeAt(aIndex);
    for (int i = 0; i < mPalettes.size(); ++i) {
        static_cast<ColorPaletteDataObject*>(mPalettes[i])->SetIndex(i);
    }
    const bool endsWithCreateEntry =
        !mPalettes.isEmpty() && static_cast<ColorPaletteDataObject*>(mPalettes.back())->GetCreateNewUserDefined();
    if (mPalettes.size() <= kMaximumPaletteEntries - 1 && !endsWithCreateEntry) {
        AppendCreateEntry();
    }
    PublishPalettes();
    delete removed;
    const int selected = mHost ? mHost->GetColorPaletteIndex() : -1;
    ReloadPalettes();
    if (mHost && selected >= aIndex) {
        mHost->SetColorPaletteIndex(selected - 1);
    }
}

void MusicConfigurator::setColorPickerCursor() {
    QGuiApplication::setOverrideCursor(mDropletCursor);
}

void MusicConfigurator::restoreCursor() {
    QGuiApplication::restoreOverrideCursor();
}

}  // namespace Corvane
