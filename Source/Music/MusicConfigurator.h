#pragma once

#include <QCursor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <memory>
#include <string>

#include "Source/Music/ColorPaletteDataObject.h"
#include "Source/Music/IMusicConfiguratorHost.h"

class QQmlContext;

namespace Core::Config {
class MusicConfig;
}
namespace Corvane::Config {
class Configuration;
}

namespace Corvane {

// The view model of the music mode ("musicConfig"): every tuning value of the music analysis as a
// property over the configuration's "Core"/"AppMode"/"Music" section, the colour palette list
// ("modelColorPalette") with the operations that store user palettes, and the colour picker's
// droplet cursor. Writes reach the running analysis once the application is initialised.
class MusicConfigurator : public QObject {
    Q_OBJECT
    Q_PROPERTY(int majorEventThresholdAlphaUpReductionTime READ GetMajorEventThresholdAlphaUpReductionTime WRITE
                   SetMajorEventThresholdAlphaUpReductionTime NOTIFY MajorEventThresholdAlphaUpReductionTimeChanged)
    Q_PROPERTY(float minorEventThresholdScaleMin READ GetMinorEventThresholdScaleMin WRITE
                   SetMinorEventThresholdScaleMin NOTIFY MinorEventThresholdScaleMinChanged)
    Q_PROPERTY(float minorEventThresholdScaleMax READ GetMinorEventThresholdScaleMax WRITE
                   SetMinorEventThresholdScaleMax NOTIFY MinorEventThresholdScaleMaxChanged)
    Q_PROPERTY(float majorEventThresholdScaleMin READ GetMajorEventThresholdScaleMin WRITE
                   SetMajorEventThresholdScaleMin NOTIFY MajorEventThresholdScaleMinChanged)
    Q_PROPERTY(float majorEventThresholdScaleMax READ GetMajorEventThresholdScaleMax WRITE
                   SetMajorEventThresholdScaleMax NOTIFY MajorEventThresholdScaleMaxChanged)
    Q_PROPERTY(float minorEventThresholdAlphaUp READ GetMinorEventThresholdAlphaUp WRITE SetMinorEventThresholdAlphaUp
                   NOTIFY MinorEventThresholdAlphaUpChanged)
    Q_PROPERTY(float minorEventThresholdAlphaDown READ GetMinorEventThresholdAlphaDown WRITE
                   SetMinorEventThresholdAlphaDown NOTIFY MinorEventThresholdAlphaDownChanged)
    Q_PROPERTY(float majorEventThresholdAlphaDown READ GetMajorEventThresholdAlphaDown WRITE
                   SetMajorEventThresholdAlphaDown NOTIFY MajorEventThresholdAlphaDownChanged)
    Q_PROPERTY(float majorEventThresholdAlphaUpScaleMin READ GetMajorEventThresholdAlphaUpScaleMin WRITE
                   SetMajorEventThresholdAlphaUpScaleMin NOTIFY MajorEventThresholdAlphaUpScaleMinChanged)
    Q_PROPERTY(float majorEventThresholdAlphaUpScaleMax READ GetMajorEventThresholdAlphaUpScaleMax WRITE
                   SetMajorEventThresholdAlphaUpScaleMax NOTIFY MajorEventThresholdAlphaUpScaleMaxChanged)
    Q_PROPERTY(float expansionMax READ GetExpansionMax WRITE SetExpansionMax NOTIFY ExpansionMaxChanged)
    Q_PROPERTY(float volumeNormalizationAlphaDown READ GetVolumeNormalizationAlphaDown WRITE
                   SetVolumeNormalizationAlphaDown NOTIFY VolumeNormalizationAlphaDownChanged)
    Q_PROPERTY(float bassScaleMinBassModMin READ GetBassScaleMinBassModMin WRITE SetBassScaleMinBassModMin NOTIFY
                   BassScaleMinBassModMinChanged)
    Q_PROPERTY(float bassScaleMaxBassModMin READ GetBassScaleMaxBassModMin WRITE SetBassScaleMaxBassModMin NOTIFY
                   BassScaleMaxBassModMinChanged)
    Q_PROPERTY(float bassScaleMinBassModMax READ GetBassScaleMinBassModMax WRITE SetBassScaleMinBassModMax NOTIFY
                   BassScaleMinBassModMaxChanged)
    Q_PROPERTY(float bassScaleMaxBassModMax READ GetBassScaleMaxBassModMax WRITE SetBassScaleMaxBassModMax NOTIFY
                   BassScaleMaxBassModMaxChanged)
    Q_PROPERTY(bool useLAB READ GetUseLAB WRITE SetUseLAB NOTIFY UseLABChanged)
    Q_PROPERTY(int anchorPitch READ GetAnchorPitch WRITE SetAnchorPitch NOTIFY AnchorPitchChanged)
    Q_PROPERTY(int minFF READ GetMinFF WRITE SetMinFF NOTIFY MinFFChanged)
    Q_PROPERTY(int maxFF READ GetMaxFF WRITE SetMaxFF NOTIFY MaxFFChanged)
    Q_PROPERTY(float ffCompressionThreshold READ GetFfCompressionThreshold WRITE SetFfCompressionThreshold NOTIFY
                   FfCompressionThresholdChanged)
    Q_PROPERTY(float ffCompressionAlphaUp READ GetFfCompressionAlphaUp WRITE SetFfCompressionAlphaUp NOTIFY
                   FfCompressionAlphaUpChanged)
    Q_PROPERTY(float ffCompressionAlphaDown READ GetFfCompressionAlphaDown WRITE SetFfCompressionAlphaDown NOTIFY
                   FfCompressionAlphaDownChanged)
    Q_PROPERTY(float bpfGain READ GetBpfGain WRITE SetBpfGain NOTIFY BpfGainChanged)
    Q_PROPERTY(float lhpfQScaler READ GetLhpfQScaler WRITE SetLhpfQScaler NOTIFY LhpfQScalerChanged)
    Q_PROPERTY(float bpfQScaler READ GetBpfQScaler WRITE SetBpfQScaler NOTIFY BpfQScalerChanged)
    Q_PROPERTY(int lpfPeakValueHistorySize READ GetLpfPeakValueHistorySize WRITE SetLpfPeakValueHistorySize NOTIFY
                   LpfPeakValueHistorySizeChanged)
    Q_PROPERTY(float subtleAlphaLAB READ GetSubtleAlphaLAB WRITE SetSubtleAlphaLAB NOTIFY SubtleAlphaLABChanged)
    Q_PROPERTY(float subtleExpansionMin READ GetSubtleExpansionMin WRITE SetSubtleExpansionMin NOTIFY
                   SubtleExpansionMinChanged)
    Q_PROPERTY(float subtleBassModLevel READ GetSubtleBassModLevel WRITE SetSubtleBassModLevel NOTIFY
                   SubtleBassModLevelChanged)
    Q_PROPERTY(float subtleChannelAlphaUp READ GetSubtleChannelAlphaUp WRITE SetSubtleChannelAlphaUp NOTIFY
                   SubtleChannelAlphaUpChanged)
    Q_PROPERTY(float subtleChannelAlphaDown READ GetSubtleChannelAlphaDown WRITE SetSubtleChannelAlphaDown NOTIFY
                   SubtleChannelAlphaDownChanged)
    Q_PROPERTY(float subtleChannelShuffleAlpha READ GetSubtleChannelShuffleAlpha WRITE SetSubtleChannelShuffleAlpha
                   NOTIFY SubtleChannelShuffleAlphaChanged)
    Q_PROPERTY(float subtleOutputGain READ GetSubtleOutputGain WRITE SetSubtleOutputGain NOTIFY SubtleOutputGainChanged)
    Q_PROPERTY(float moderateAlphaLAB READ GetModerateAlphaLAB WRITE SetModerateAlphaLAB NOTIFY ModerateAlphaLABChanged)
    Q_PROPERTY(float moderateExpansionMin READ GetModerateExpansionMin WRITE SetModerateExpansionMin NOTIFY
                   ModerateExpansionMinChanged)
    Q_PROPERTY(float moderateBassModLevel READ GetModerateBassModLevel WRITE SetModerateBassModLevel NOTIFY
                   ModerateBassModLevelChanged)
    Q_PROPERTY(float moderateChannelAlphaUp READ GetModerateChannelAlphaUp WRITE SetModerateChannelAlphaUp NOTIFY
                   ModerateChannelAlphaUpChanged)
    Q_PROPERTY(float moderateChannelAlphaDown READ GetModerateChannelAlphaDown WRITE SetModerateChannelAlphaDown NOTIFY
                   ModerateChannelAlphaDownChanged)
    Q_PROPERTY(float moderateChannelShuffleAlpha READ GetModerateChannelShuffleAlpha WRITE
                   SetModerateChannelShuffleAlpha NOTIFY ModerateChannelShuffleAlphaChanged)
    Q_PROPERTY(float moderateOutputGain READ GetModerateOutputGain WRITE SetModerateOutputGain NOTIFY
                   ModerateOutputGainChanged)
    Q_PROPERTY(float highAlphaLAB READ GetHighAlphaLAB WRITE SetHighAlphaLAB NOTIFY HighAlphaLABChanged)
    Q_PROPERTY(float highExpansionMin READ GetHighExpansionMin WRITE SetHighExpansionMin NOTIFY HighExpansionMinChanged)
    Q_PROPERTY(float highBassModLevel READ GetHighBassModLevel WRITE SetHighBassModLevel NOTIFY HighBassModLevelChanged)
    Q_PROPERTY(float highChannelAlphaUp READ GetHighChannelAlphaUp WRITE SetHighChannelAlphaUp NOTIFY
                   HighChannelAlphaUpChanged)
    Q_PROPERTY(float highChannelAlphaDown READ GetHighChannelAlphaDown WRITE SetHighChannelAlphaDown NOTIFY
                   HighChannelAlphaDownChanged)
    Q_PROPERTY(float highChannelShuffleAlpha READ GetHighChannelShuffleAlpha WRITE SetHighChannelShuffleAlpha NOTIFY
                   HighChannelShuffleAlphaChanged)
    Q_PROPERTY(float highOutputGain READ GetHighOutputGain WRITE SetHighOutputGain NOTIFY HighOutputGainChanged)
    Q_PROPERTY(float intenseAlphaLAB READ GetIntenseAlphaLAB WRITE SetIntenseAlphaLAB NOTIFY IntenseAlphaLABChanged)
    Q_PROPERTY(float intenseExpansionMin READ GetIntenseExpansionMin WRITE SetIntenseExpansionMin NOTIFY
                   IntenseExpansionMinChanged)
    Q_PROPERTY(float intenseBassModLevel READ GetIntenseBassModLevel WRITE SetIntenseBassModLevel NOTIFY
                   IntenseBassModLevelChanged)
    Q_PROPERTY(float intenseChannelAlphaUp READ GetIntenseChannelAlphaUp WRITE SetIntenseChannelAlphaUp NOTIFY
                   IntenseChannelAlphaUpChanged)
    Q_PROPERTY(float intenseChannelAlphaDown READ GetIntenseChannelAlphaDown WRITE SetIntenseChannelAlphaDown NOTIFY
                   IntenseChannelAlphaDownChanged)
    Q_PROPERTY(float intenseChannelShuffleAlpha READ GetIntenseChannelShuffleAlpha WRITE SetIntenseChannelShuffleAlpha
                   NOTIFY IntenseChannelShuffleAlphaChanged)
    Q_PROPERTY(
        float intenseOutputGain READ GetIntenseOutputGain WRITE SetIntenseOutputGain NOTIFY IntenseOutputGainChanged)
    Q_PROPERTY(
        int lightChannelCount READ GetLightChannelCount WRITE SetLightChannelCount NOTIFY LightMaxChannelCountChanged)

public:
    static constexpr int kBuiltInPaletteCount = 5;
    static constexpr int kMaximumPaletteEntries = 10;

    explicit MusicConfigurator(QObject* parent = nullptr);
    ~MusicConfigurator() override;

    // Once, on the GUI thread, before any QML is loaded. `appEvents` is the program-wide hub: its
    // AppIsInitialized(Corvane::TarvoApp*) hands `host` to OnAppIsInitialized, after which writes and
    // the palette operations reach the running analysis. Without a hub nothing is connected.
    void Init(QQmlContext* context, const std::shared_ptr<Config::Configuration>& configuration,
              QObject* appEvents = nullptr, std::shared_ptr<IMusicConfiguratorHost> host = nullptr);
    void ResetToDefaults();

    int GetMajorEventThresholdAlphaUpReductionTime() const;
    void SetMajorEventThresholdAlphaUpReductionTime(int value);
    float GetMinorEventThresholdScaleMin() const;
    void SetMinorEventThresholdScaleMin(float value);
    float GetMinorEventThresholdScaleMax() const;
    void SetMinorEventThresholdScaleMax(float value);
    float GetMajorEventThresholdScaleMin() const;
    void SetMajorEventThresholdScaleMin(float value);
    float GetMajorEventThresholdScaleMax() const;
    void SetMajorEventThresholdScaleMax(float value);
    float GetMinorEventThresholdAlphaUp() const;
    void SetMinorEventThresholdAlphaUp(float value);
    float GetMinorEventThresholdAlphaDown() const;
    void SetMinorEventThresholdAlphaDown(float value);
    float GetMajorEventThresholdAlphaDown() const;
    void SetMajorEventThresholdAlphaDown(float value);
    float GetMajorEventThresholdAlphaUpScaleMin() const;
    void SetMajorEventThresholdAlphaUpScaleMin(float value);
    float GetMajorEventThresholdAlphaUpScaleMax() const;
    void SetMajorEventThresholdAlphaUpScaleMax(float value);
    float GetExpansionMax() const;
    void SetExpansionMax(float value);
    float GetVolumeNormalizationAlphaDown() const;
    void SetVolumeNormalizationAlphaDown(float value);
    float GetBassScaleMinBassModMin() const;
    void SetBassScaleMinBassModMin(float value);
    float GetBassScaleMaxBassModMin() const;
    void SetBassScaleMaxBassModMin(float value);
    float GetBassScaleMinBassModMax() const;
    void SetBassScaleMinBassModMax(float value);
    float GetBassScaleMaxBassModMax() const;
    void SetBassScaleMaxBassModMax(float value);
    bool GetUseLAB() const;
    void SetUseLAB(bool value);
    int GetAnchorPitch() const;
    void SetAnchorPitch(int value);
    int GetMinFF() const;
    void SetMinFF(int value);
    int GetMaxFF() const;
    void SetMaxFF(int value);
    float GetFfCompressionThreshold() const;
    void SetFfCompressionThreshold(float value);
    float GetFfCompressionAlphaUp() const;
    void SetFfCompressionAlphaUp(float value);
    float GetFfCompressionAlphaDown() const;
    void SetFfCompressionAlphaDown(float value);
    float GetBpfGain() const;
    void SetBpfGain(float value);
    float GetLhpfQScaler() const;
    void SetLhpfQScaler(float value);
    float GetBpfQScaler() const;
    void SetBpfQScaler(float value);
    int GetLpfPeakValueHistorySize() const;
    void SetLpfPeakValueHistorySize(int value);
    float GetSubtleAlphaLAB() const;
    void SetSubtleAlphaLAB(float value);
    float GetSubtleExpansionMin() const;
    void SetSubtleExpansionMin(float value);
    float GetSubtleBassModLevel() const;
    void SetSubtleBassModLevel(float value);
    float GetSubtleChannelAlphaUp() const;
    void SetSubtleChannelAlphaUp(float value);
    float GetSubtleChannelAlphaDown() const;
    void SetSubtleChannelAlphaDown(float value);
    float GetSubtleChannelShuffleAlpha() const;
    void SetSubtleChannelShuffleAlpha(float value);
    float GetSubtleOutputGain() const;
    void SetSubtleOutputGain(float value);
    float GetModerateAlphaLAB() const;
    void SetModerateAlphaLAB(float value);
    float GetModerateExpansionMin() const;
    void SetModerateExpansionMin(float value);
    float GetModerateBassModLevel() const;
    void SetModerateBassModLevel(float value);
    float GetModerateChannelAlphaUp() const;
    void SetModerateChannelAlphaUp(float value);
    float GetModerateChannelAlphaDown() const;
    void SetModerateChannelAlphaDown(float value);
    float GetModerateChannelShuffleAlpha() const;
    void SetModerateChannelShuffleAlpha(float value);
    float GetModerateOutputGain() const;
    void SetModerateOutputGain(float value);
    float GetHighAlphaLAB() const;
    void SetHighAlphaLAB(float value);
    float GetHighExpansionMin() const;
    void SetHighExpansionMin(float value);
    float GetHighBassModLevel() const;
    void SetHighBassModLevel(float value);
    float GetHighChannelAlphaUp() const;
    void SetHighChannelAlphaUp(float value);
    float GetHighChannelAlphaDown() const;
    void SetHighChannelAlphaDown(float value);
    float GetHighChannelShuffleAlpha() const;
    void SetHighChannelShuffleAlpha(float value);
    float GetHighOutputGain() const;
    void SetHighOutputGain(float value);
    float GetIntenseAlphaLAB() const;
    void SetIntenseAlphaLAB(float value);
    float GetIntenseExpansionMin() const;
    void SetIntenseExpansionMin(float value);
    float GetIntenseBassModLevel() const;
    void SetIntenseBassModLevel(float value);
    float GetIntenseChannelAlphaUp() const;
    void SetIntenseChannelAlphaUp(float value);
    float GetIntenseChannelAlphaDown() const;
    void SetIntenseChannelAlphaDown(float value);
    float GetIntenseChannelShuffleAlpha() const;
    void SetIntenseChannelShuffleAlpha(float value);
    float GetIntenseOutputGain() const;
    void SetIntenseOutputGain(float value);
    int GetLightChannelCount() const;
    void SetLightChannelCount(int value);

    const QList<QObject*>& GetPaletteList() const { return mPalettes; }

    Q_INVOKABLE void createNewPalette(QVariantList aColors, QVariantList aUVS);
    Q_INVOKABLE void updatePalette(int aIndex, QVariantList aColors, QVariantList aUVS);
    Q_INVOKABLE void deletePalette(int aIndex);
    Q_INVOKABLE void setColorPickerCursor();
    Q_INVOKABLE void restoreCursor();

signals:
    void MinorEventThresholdScaleMinChanged();
    void MajorEventThresholdAlphaUpReductionTimeChanged();
    void MinorEventThresholdScaleMaxChanged();
    void MajorEventThresholdScaleMinChanged();
    void MajorEventThresholdScaleMaxChanged();
    void MinorEventThresholdAlphaUpChanged();
    void MinorEventThresholdAlphaDownChanged();
    void MajorEventThresholdAlphaDownChanged();
    void MajorEventThresholdAlphaUpScaleMinChanged();
    void MajorEventThresholdAlphaUpScaleMaxChanged();
    void ExpansionMaxChanged();
    void VolumeNormalizationAlphaDownChanged();
    void BassScaleMinBassModMinChanged();
    void BassScaleMaxBassModMinChanged();
    void BassScaleMinBassModMaxChanged();
    void BassScaleMaxBassModMaxChanged();
    void UseLABChanged();
    void AnchorPitchChanged();
    void MinFFChanged();
    void MaxFFChanged();
    void FfCompressionThresholdChanged();
    void FfCompressionAlphaUpChanged();
    void FfCompressionAlphaDownChanged();
    void BpfGainChanged();
    void LhpfQScalerChanged();
    void BpfQScalerChanged();
    void LpfPeakValueHistorySizeChanged();
    void SubtleAlphaLABChanged();
    void SubtleExpansionMinChanged();
    void SubtleBassModLevelChanged();
    void SubtleChannelAlphaUpChanged();
    void SubtleChannelAlphaDownChanged();
    void SubtleChannelShuffleAlphaChanged();
    void SubtleOutputGainChanged();
    void ModerateAlphaLABChanged();
    void ModerateExpansionMinChanged();
    void ModerateBassModLevelChanged();
    void ModerateChannelAlphaUpChanged();
    void ModerateChannelAlphaDownChanged();
    void ModerateChannelShuffleAlphaChanged();
    void ModerateOutputGainChanged();
    void HighAlphaLABChanged();
    void HighExpansionMinChanged();
    void HighBassModLevelChanged();
    void HighChannelAlphaUpChanged();
    void HighChannelAlphaDownChanged();
    void HighChannelShuffleAlphaChanged();
    void HighOutputGainChanged();
    void IntenseAlphaLABChanged();
    void IntenseExpansionMinChanged();
    void IntenseBassModLevelChanged();
    void IntenseChannelAlphaUpChanged();
    void IntenseChannelAlphaDownChanged();
    void IntenseChannelShuffleAlphaChanged();
    void IntenseOutputGainChanged();
    void LightMaxChannelCountChanged();

public slots:
    void OnAppIsInitialized(const std::shared_ptr<Corvane::IMusicConfiguratorHost>& host);
    void OnAppIsAboutToQuit();

private slots:
    void OnHubAppIsInitialized();

private:
    Core::Config::MusicConfig& Music() const;
    template <class T>
    T Read(const char* key) const;
    template <class T>
    void Write(const char* key, T value);
    float ReadBaseFloat(const char* key) const;
    float ReadPreset(int preset, const char* key) const;
    void WritePreset(int preset, const char* key, float value);
    void ReloadMusicConfig();
    void ReloadPalettes();

    void BuildPaletteList();
    void FollowStoredPalettes();
    void AppendCreateEntry();
    void PublishPalettes();
    // Colour and position values as the configuration stores them; false for a palette that the
    // synchroniser would drop (no colour that is not a grey).
    static bool ToStoredValues(const QVariantList& colors, const QVariantList& positions,
                               std::vector<unsigned int>& colorValues, std::vector<float>& positionValues);

    QPointer<QQmlContext> mContext;
    std::shared_ptr<IMusicConfiguratorHost> mHost;
    // Handed over when the hub reports the application initialised.
    std::shared_ptr<IMusicConfiguratorHost> mHostOnInitialized;
    std::shared_ptr<IMusicConfigListener> mListener;
    std::shared_ptr<Config::Configuration> mConfiguration;
    QList<QObject*> mPalettes;
    QCursor mDropletCursor;
};

}  // namespace Corvane
