#include "Source/Light/Sync/AudioLightSynchronizer.h"

#include "Source/Audio/MusicAnalyser.h"
#include "Source/AudioCapture/IAudioCapturer.h"
#include "Source/Config/CoreConfig.h"
#include "Source/Config/ICoreConfigProvider.h"
#include "Source/Light/IQirAPI.h"
#include "Source/Light/Sync/MixerLock.h"
#include "Source/Platform/ICoreAccess.h"
#include "Source/Platform/Installation.h"
#include "Source/Platform/Log.h"
#include "qirstream/effects/ManualEffect.h"
#include "qirstream/model/Group.h"
#include "qirstream/model/Light.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace Qir {
namespace {

constexpr std::size_t kPendingInitialCapacity = 8192;
constexpr std::size_t kPaletteSize = 30;
constexpr auto kNoAudioDecayAfter = std::chrono::seconds(5);

const std::array<std::array<std::uint32_t, kPaletteSize>, 5> kBuiltInPalettes = {{
    {0xEF0506, 0xE30C0D, 0xD5121A, 0xD41220, 0xCA132A, 0xC81335, 0xC91F4D, 0xD2215B, 0xD82E6E, 0xC23571,
     0xA7477F, 0x796491, 0x6F9D73, 0x7FBC4B, 0x85CF3D, 0x92D430, 0xB7E236, 0xDBEE37, 0xFBF241, 0xFBF160,
     0xF9E676, 0xFACD66, 0xFBB952, 0xFBA341, 0xFA993F, 0xF98D2F, 0xF9771F, 0xF9711B, 0xF77124, 0xFA4C27},
    {0xD381A7, 0xCD80A6, 0xCB83AE, 0xC488B8, 0xB98EC4, 0xC3A6C7, 0xC9B0BC, 0xD0C1A1, 0xE1DA94, 0xEEEEA1,
     0xF7F09A, 0xFEEE79, 0xFEE866, 0xFEE365, 0xFEDF6D, 0xFDDD78, 0xFDD875, 0xFCD56F, 0xFBD285, 0xF9BC82,
     0xF8AB6A, 0xF89C5D, 0xF8934E, 0xF88E4B, 0xF98C48, 0xF88542, 0xF7874A, 0xF88B57, 0xF4875A, 0xF28660},
    {0x7B94CD, 0x728CC8, 0x6083C9, 0x597FC7, 0x4B76C2, 0x3F6FBF, 0x3E72BE, 0x3C73BE, 0x3070BF, 0x3075C0,
     0x367DC9, 0x3B86D2, 0x3F90DB, 0x4198E3, 0x49A3EA, 0x57BEE9, 0x5CD3DE, 0x6BDED7, 0x73DEB8, 0x7DDB91,
     0x96DD6A, 0xAADE53, 0xC5E44F, 0xE6E64A, 0xE4E148, 0xE5DF4B, 0xE9D848, 0xE9D454, 0xE7CE67, 0xEEBF60},
    {0x1C1F59, 0x13297C, 0x082EA1, 0x0C40A9, 0x0D4DB8, 0x0861D0, 0x0773DE, 0x068FEA, 0x06A4EF, 0x06B4F0,
     0x02BAF1, 0x0FCEEC, 0x23E3D4, 0x32D5A7, 0x46BD6E, 0x7AA63E, 0xA79528, 0xCD7F17, 0xCE6A13, 0xC35010,
     0xC55112, 0xD25012, 0xE05014, 0xE65115, 0xDF4812, 0xDC410F, 0xE3400D, 0xE53E0B, 0xE73D0A, 0xE63B09},
    {0xF3172B, 0xE2203E, 0xDC264A, 0xDC2450, 0xCC2B66, 0xC9307C, 0xC53184, 0xC42F8A, 0xC42F95, 0xC02EA7,
     0xB935AD, 0xA93BB6, 0x8339AF, 0x492FBD, 0x1F66D7, 0x3399BF, 0x58A458, 0xA9B245, 0xC6AF38, 0xD2AE33,
     0xE4A926, 0xF58518, 0xF36E1E, 0xED5F25, 0xEB5B2C, 0xE9542F, 0xEA4E2A, 0xEC4B2B, 0xE4442A, 0xE03E26},
}};

Graphics::Color ColorOf(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return Graphics::Color{r, g, b, 0, 8};
}

constexpr unsigned kLargestComponent = 255;
constexpr const char* kPalettesPath = "/Core/AppMode/Music/Palettes";

// The colours of a stored palette, each complete triple in order. Greys (black and white too)
// give the lights no colour; a triple with a component above 255 is no colour at all (a damaged
// file, whose palette tile shows none for it either) and is counted.
struct StoredColours {
    AudioLightSynchronizer::Palette colours;
    std::size_t outOfRange = 0;
};

StoredColours ReadStoredColours(const Core::Config::List<Core::Config::Scalar<unsigned>>& values) {
    StoredColours stored;
    for (std::size_t i = 0; i + 2 < values.Size(); i += 3) {
        const unsigned r = values[i].Get(), g = values[i + 1].Get(), b = values[i + 2].Get();
        if (std::max({r, g, b}) > kLargestComponent) {
            ++stored.outOfRange;
        } else if (r != g || g != b) {
            stored.colours.push_back(ColorOf(r, g, b));
        }
    }
    return stored;
}

}  // namespace

const std::vector<AudioLightSynchronizer::Palette>& AudioLightSynchronizer::BuiltInPalettes() {
    static const std::vector<Palette> palettes = [] {
        std::vector<Palette> result;
        for (const auto& table : kBuiltInPalettes) {
            Palette palette;
            for (std::uint32_t rgb : table) {
                palette.push_back(ColorOf((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
            }
            result.push_back(std::move(palette));
        }
        return result;
    }();
    return palettes;
}

std::shared_ptr<AudioLightSynchronizer> AudioLightSynchronizer::Create(
    const std::shared_ptr<Core::ICoreAccess>& coreAccess, std::shared_ptr<Audio::IMusicAnalyser> musicAnalyser) {
    std::shared_ptr<AudioLightSynchronizer> synchronizer(new AudioLightSynchronizer());
    synchronizer->Init(coreAccess, std::move(musicAnalyser));
    return synchronizer;
}

AudioLightSynchronizer::~AudioLightSynchronizer() {
    mStopped = true;
    if (mInterpolationThread.joinable()) {
        mInterpolationThread.join();
    }
}

Core::Config::MusicConfig& AudioLightSynchronizer::MusicSection() {
    return mConfiguration->GetCoreConfig().GetAppMode().GetMusic();
}

void AudioLightSynchronizer::Init(const std::shared_ptr<Core::ICoreAccess>& coreAccess,
                                  std::shared_ptr<Audio::IMusicAnalyser> analyser) {
    mLightApi = coreAccess->GetQirAPI();
    mCoreHandler = coreAccess->GetCoreHandler();
    mConfiguration = coreAccess->GetConfiguration();
    // A rate of 0 would make the loop period infinite: at least one pass a second.
    mLoopRate = std::clamp(mConfiguration->GetCoreConfig().GetInterpolationFPS(), 1.0f, 120.0f);
    mLoop = std::make_unique<PacedLoop>(mLoopRate, mLoopClock);
    {
        std::lock_guard<std::mutex> state(mStateLock);
        ReadPresetOptions(true);
    }
    ReloadPalettes();
    SetPalette(MusicSection().GetDefaultPalette());
    {
        std::lock_guard<std::mutex> state(mStateLock);
        ReadAnalyserOptions();
    }
    mMusicAnalyser = analyser ? std::move(analyser) : Audio::MusicAnalyser::Create(coreAccess, &mAnalyserOptions);
    if (auto capturer = coreAccess->GetAudioCapturer()) {
        capturer->AddSink(std::weak_ptr<AudioCapture::IAudioCaptureSink>(shared_from_this()));
    }
    mLoopStatistics.Reset(1.0 / (static_cast<double>(mLoopRate) * 0.8));
}

// The "Default" preset is clamped to the list, so a hand-edited file cannot point past it.
void AudioLightSynchronizer::ReadPresetOptions(bool withLargestBassMod) {
    auto& music = MusicSection();
    const auto& presets = music.GetPresets();
    if (presets.Size() == 0) {
        return;
    }
    const auto& preset = presets[std::min<std::size_t>(music.GetDefault(), presets.Size() - 1)];
    mPresetOptions.ExpansionMin = preset.GetExpansionMin();
    mPresetOptions.BassModLevel = preset.GetBassModLevel();
    mPresetOptions.ChannelAlphaUp = preset.GetChannelAlphaUp();
    mPresetOptions.ChannelAlphaDown = preset.GetChannelAlphaDown();
    mPresetOptions.ChannelShuffleAlpha = preset.GetChannelShuffleAlpha();
    mPresetOptions.Alpha_LAB = preset.GetAlpha_LAB();
    mPresetOptions.OutputGain = preset.GetOutputGain();
    mPresetOptions.ShuffleDelay = preset.GetShuffleDelay();
    if (withLargestBassMod) {
        float largest = presets[0].GetBassModLevel();
        for (std::size_t i = 1; i < presets.Size(); ++i) {
            largest = std::max(largest, presets[i].GetBassModLevel());
        }
        mPresetOptions.MaxBassModLevel = largest;
    }
}

void AudioLightSynchronizer::ReadAnalyserOptions() {
    const auto& m = MusicSection();
    auto& o = mAnalyserOptions;
    o.ExpansionMax = m.GetExpansionMax();
    o.MinorEventThresholdScaleMin = m.GetMinorEventThresholdScaleMin();
    o.MinorEventThresholdScaleMax = m.GetMinorEventThresholdScaleMax();
    o.MajorEventThresholdScaleMin = m.GetMajorEventThresholdScaleMin();
    o.MajorEventThresholdScaleMax = m.GetMajorEventThresholdScaleMax();
    o.MinorEventThresholdAlphaUp = m.GetMinorEventThresholdAlphaUp();
    o.MinorEventThresholdAlphaDown = m.GetMinorEventThresholdAlphaDown();
    o.MajorEventThresholdAlphaDown = m.GetMajorEventThresholdAlphaDown();
    o.MajorEventThresholdAlphaUpReductionTime = m.GetMajorEventThresholdAlphaUpReductionTime();
    o.MajorEventThresholdAlphaUpScaleMin = m.GetMajorEventThresholdAlphaUpScaleMin();
    o.MajorEventThresholdAlphaUpScaleMax = m.GetMajorEventThresholdAlphaUpScaleMax();
    o.VolumeNormalizationAlphaDown = m.GetVolumeNormalizationAlphaDown();
    o.BassScaleMinBassModMin = m.GetBassScaleMinBassModMin();
    o.BassScaleMaxBassModMin = m.GetBassScaleMaxBassModMin();
    o.BassScaleMinBassModMax = m.GetBassScaleMinBassModMax();
    o.BassScaleMaxBassModMax = m.GetBassScaleMaxBassModMax();
    o.AnchorPitch = static_cast<float>(m.GetAnchorPitch());
    o.MinFF = static_cast<float>(m.GetMinFF());
    o.MaxFF = static_cast<float>(m.GetMaxFF());
    o.FFCompressionThreshold = m.GetFFCompressionThreshold();
    o.FFCompressionAlphaUp = m.GetFFCompressionAlphaUp();
    o.FFCompressionAlphaDown = m.GetFFCompressionAlphaDown();
    o.BPFGain = m.GetBPFGain();
    o.LHPFQScaler = m.GetLHPFQScaler();
    o.BPFQScaler = m.GetBPFQScaler();
    o.LPFPeakValueHistorySize = m.GetLPFPeakValueHistorySize();
    o.UseLAB = m.GetUseLAB();
    mMaxChannelCount = m.GetMaxChannelCount();
}

void AudioLightSynchronizer::Start() {
    if (!mStopped.load()) {
        return;
    }
    {
        std::lock_guard<std::mutex> state(mStateLock);
        if (!CreateLightEffectsLocked()) {
            Util::Log("Unable to initialize qir light source, check your code!\n");
            return;
        }
        mLastBlockTime = mLoopClock.now();
    }
    if (mInterpolationThread.joinable()) {
        std::terminate();
    }
    mStopped = false;
    mInterpolationThread = std::thread([this] { Interpolate(); });
}

void AudioLightSynchronizer::Stop() {
    if (mStopped.exchange(true)) {
        return;
    }
    if (mInterpolationThread.joinable()) {
        mInterpolationThread.join();
    }
}

void AudioLightSynchronizer::SetPreset(unsigned preset) {
    std::lock_guard<std::mutex> state(mStateLock);
    auto& music = MusicSection();
    const auto count = static_cast<unsigned>(music.GetPresets().Size());
    if (count == 0) {
        return;
    }
    music.SetDefault(std::min(preset, count - 1));
    ReadPresetOptions(false);
}

std::shared_ptr<qirstream::Group> AudioLightSynchronizer::SelectedGroup(
    const std::shared_ptr<qirstream::QirStream>& stream) const {
    return stream ? mLightApi->GetSelectedAreaGroup() : nullptr;
}

void AudioLightSynchronizer::GetChannelColor(int channel, double& r, double& g, double& b) {
    r = g = b = 0.0;
    const auto stream = mLightApi->GetStream();
    const auto group = SelectedGroup(stream);
    std::lock_guard<std::mutex> state(mStateLock);
    if (mLightEffects.empty() || !group || !group->GetLights() || group->GetLights()->size() != mLightEffects.size()) {
        return;
    }
    const std::size_t i = channel < 0 || static_cast<std::size_t>(channel) >= mLightEffects.size()
                              ? 0
                              : static_cast<std::size_t>(channel);
    MixerLock mixer(stream);
    const qirstream::Color colour = mLightEffects[i]->GetColor((*group->GetLights())[i]);
    r = std::clamp(colour.GetR(), 0.0, 1.0);
    g = std::clamp(colour.GetG(), 0.0, 1.0);
    b = std::clamp(colour.GetB(), 0.0, 1.0);
}

unsigned AudioLightSynchronizer::GetPalette() {
    std::lock_guard<std::mutex> state(mStateLock);
    return mSelectedPalette;
}

void AudioLightSynchronizer::SetPalette(unsigned palette) {
    std::lock_guard<std::mutex> state(mStateLock);
    mSelectedPalette = std::min<unsigned>(palette, static_cast<unsigned>(mPalettes.size()) - 1);
    mPicks.SetPalette(mPalettes[mSelectedPalette]);
    MusicSection().SetDefaultPalette(mSelectedPalette);
    if (!mStopped.load()) {
        mPicks.Pick(false, true, static_cast<std::uint32_t>(mTargetColors.size()), mCurrentColors, mTargetColors);
    }
}

double AudioLightSynchronizer::GetAverageFps() {
    return mLoopStatistics.AverageFps();
}

float AudioLightSynchronizer::GetSlowdownRatio() {
    return mLoopStatistics.SlowdownRatio();
}

std::shared_ptr<IMusicConfig> AudioLightSynchronizer::GetMusicConfig() {
    return shared_from_this();
}

void AudioLightSynchronizer::SetMusicDebugger(std::weak_ptr<Audio::IMusicAnalyserDebugger> debugger) {
    {
        std::lock_guard<std::mutex> state(mStateLock);
        mMusicDebugger = debugger;
    }
    if (mMusicAnalyser) {
        mMusicAnalyser->SetDebugger(debugger);
    }
}

void AudioLightSynchronizer::ReloadMusicSettings() {
    Audio::MusicAnalyserOptions options;
    {
        std::lock_guard<std::mutex> state(mStateLock);
        ReadAnalyserOptions();
        ReadPresetOptions(true);
        options = mAnalyserOptions;
    }
    if (mMusicAnalyser) {
        mMusicAnalyser->SetOptions(options);
    }
}

void AudioLightSynchronizer::ReloadPalettes() {
    std::lock_guard<std::mutex> state(mStateLock);
    mPalettes = BuiltInPalettes();
    auto& entries = MusicSection().GetPalettes();
    // Each entry is named by its place in the list as it was read, as the configuration's own load
    // report names it.
    for (std::size_t entry = 0, place = 0; entry < entries.Size(); ++place) {
        StoredColours read = ReadStoredColours(entries[entry].GetColours());
        Palette& palette = read.colours;
        if (read.outOfRange > 0) {
            Util::Log(
                "[AudioLightSynchronizer::ReloadPalettes] %s/%zu is damaged: %zu of its colours hold values "
                "above 255 and are skipped\n",
                kPalettesPath, place, read.outOfRange);
        }
        if (palette.empty()) {
            Util::Log(
                "[AudioLightSynchronizer::ReloadPalettes] %s/%zu holds no colour the lights can show and is "
                "removed\n",
                kPalettesPath, place);
            entries.Remove(entry);
            continue;
        }
        for (std::size_t i = 0; palette.size() < kPaletteSize; ++i) {
            palette.push_back(palette[i]);
        }
        mPalettes.push_back(std::move(palette));
        ++entry;
    }
    if (mSelectedPalette >= mPalettes.size()) {
        mSelectedPalette = 0;
    }
    // The selected palette may have changed size: its index ranges must stay inside it.
    mPicks.RefreshPalette(mPalettes[mSelectedPalette]);
}

// Each light effect is added under the mixer lock: the mixer's effect list is read by every render.
bool AudioLightSynchronizer::CreateLightEffectsLocked() {
    const auto stream = mLightApi->GetStream();
    {
        std::lock_guard<std::mutex> effects(mEffectLock);
        MixerLock mixer(stream);
        for (const auto& effect : mLightEffects) {
            effect->Finish();
        }
        mLightEffects.clear();
    }
    const auto group = SelectedGroup(stream);
    if (!group) {
        return false;
    }
    if (const auto& lights = group->GetLights()) {
        std::lock_guard<std::mutex> effects(mEffectLock);
        for (std::size_t i = 0; i < lights->size(); ++i) {
            auto effect = std::make_shared<qirstream::ManualEffect>("light", 0);
            MixerLock mixer(stream);
            stream->AddEffect(effect);
            mLightEffects.push_back(effect);
        }
    }
    return true;
}

void AudioLightSynchronizer::OnAudioInfo(const Audio::AudioInfo& info) {
    if (mMusicAnalyser) {
        mMusicAnalyser->SetAudioInfo(info, false);
    }
    mBytesPerFrame = info.bitsPerSample / 8 * info.channels;
    mSampleRate = info.sampleRate;
}

void AudioLightSynchronizer::OnAudioData(const Audio::AudioData& data) {
    if (mStopped.load() || !mMusicAnalyser) {
        return;
    }
    const auto group = SelectedGroup(mLightApi->GetStream());
    const std::uint32_t bytesPerFrame = mBytesPerFrame.load();
    const std::uint32_t sampleRate = mSampleRate.load();
    if (!group || bytesPerFrame == 0 || sampleRate == 0) {
        return;
    }
    const auto lightCount = static_cast<std::uint32_t>(group->GetLights() ? group->GetLights()->size() : 0);
    std::uint32_t channels = lightCount;
    const std::uint32_t maxChannels = mMaxChannelCount.load();
    if (maxChannels != 0 && maxChannels <= lightCount) {
        channels = maxChannels;
    }

    // Accumulate: a grown buffer keeps the pending bytes and zero-fills the rest.
    if (mPending.empty()) {
        mPending.assign(kPendingInitialCapacity, 0);
    }
    const std::size_t incoming = static_cast<std::size_t>(bytesPerFrame) * data.frames;
    const std::size_t needed = mPendingLength + incoming;
    if (mPending.size() < needed) {
        mPending.resize(needed + mPending.size() + 1, 0);
    }
    if (incoming > 0 && data.samples != nullptr) {
        std::memcpy(mPending.data() + mPendingLength, data.samples, incoming);
    }
    mPendingLength = needed;

    const std::uint32_t blockFrames = mMusicAnalyser->GetBlockSize();
    const std::size_t blockBytes = static_cast<std::size_t>(blockFrames) * bytesPerFrame;
    const auto blockMs = static_cast<std::int64_t>(static_cast<double>(blockFrames) / sampleRate * 1000.0);
    bool first = true;
    while (blockBytes > 0 && mPendingLength - mReadPosition >= blockBytes) {
        if (!first && blockMs >= 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(blockMs - 1));
        }
        first = false;
        Audio::MusicAnalyserParams params;
        {
            std::lock_guard<std::mutex> state(mStateLock);
            params = mPresetOptions;
        }
        Audio::AudioData block = data;
        block.samples = mPending.data() + mReadPosition;
        block.frames = blockFrames;
        bool minor = false;
        bool major = false;
        mBlockLevels.assign(channels, 0.0f);
        mMusicAnalyser->Analyse(block, params, channels, minor, major, mBlockLevels);
        mReadPosition += blockBytes;

        std::lock_guard<std::mutex> state(mStateLock);
        bool resized = false;
        if (mRecords.size() != channels) {
            mRecords.assign(channels, ChannelRecord{});
            resized = true;
        }
        for (std::size_t i = 0; i < mRecords.size() && i < mBlockLevels.size(); ++i) {
            mRecords[i].level = mBlockLevels[i];
        }
        const auto now = mLoopClock.now();
        const double sinceLast = std::chrono::duration<double>(now - mLastBlockTime).count();
        mLastBlockTime = now;
        mPicks.Pick(minor, major || resized || sinceLast > 1.0, channels, mCurrentColors, mTargetColors);
    }
    const std::size_t remaining = mPendingLength - mReadPosition;
    if (remaining > 0 && mReadPosition > 0) {
        std::memmove(mPending.data(), mPending.data() + mReadPosition, remaining);
    }
    mPendingLength = remaining;
    mReadPosition = 0;
}

void AudioLightSynchronizer::OnAudioDataError(AudioCapture::CaptureError) {}

std::vector<AudioLightSynchronizer::Palette> AudioLightSynchronizer::GetPalettes() {
    std::lock_guard<std::mutex> state(mStateLock);
    return mPalettes;
}

std::array<MusicColorPicks::Range, 4> AudioLightSynchronizer::GetRanges() {
    std::lock_guard<std::mutex> state(mStateLock);
    return mPicks.GetRanges();
}

std::vector<LabColor> AudioLightSynchronizer::GetTargetColors() {
    std::lock_guard<std::mutex> state(mStateLock);
    return mTargetColors;
}

std::vector<AudioLightSynchronizer::ChannelRecord> AudioLightSynchronizer::GetChannelRecords() {
    std::lock_guard<std::mutex> state(mStateLock);
    return mRecords;
}

std::size_t AudioLightSynchronizer::GetLightEffectCount() {
    std::lock_guard<std::mutex> state(mStateLock);
    return mLightEffects.size();
}

bool AudioLightSynchronizer::RunInterpolationPass(float loopRate) {
    if (mLightApi->GetCurrentAreaIndex() >= 0) {
        mBrightness = mLightApi->GetSelectedAreaBrightness();
    }
    const auto stream = mLightApi->GetStream();
    const auto group = SelectedGroup(stream);
    if (!group) {
        return false;
    }
    const auto& lights = group->GetLights();
    const std::size_t lightCount = lights ? lights->size() : 0;

    // Copy the state; the colours are computed without the lock.
    float alpha = 0.0f;
    float gain = 1.0f;
    bool useLab = false;
    {
        std::lock_guard<std::mutex> state(mStateLock);
        if (lightCount != mLightEffects.size()) {
            CreateLightEffectsLocked();
            mCurrentColors.clear();
        }
        if (mLoopClock.now() - mLastBlockTime >= kNoAudioDecayAfter) {
            for (auto& record : mRecords) {
                record.level = record.level * 0.99f + 0.001f;
            }
        }
        mWork.current.assign(mCurrentColors.begin(), mCurrentColors.end());
        mWork.targets.assign(mTargetColors.begin(), mTargetColors.end());
        mWork.records.assign(mRecords.begin(), mRecords.end());
        mWork.effects.assign(mLightEffects.begin(), mLightEffects.end());
        alpha = 1.0f - std::pow(1.0f - mPresetOptions.Alpha_LAB, 30.0f / loopRate);
        gain = mPresetOptions.OutputGain;
        useLab = mAnalyserOptions.UseLAB;
    }

    float scale = mBrightness.load();
    const bool haveTargets = !mWork.targets.empty();
    if (haveTargets) {
        const bool sizesMatch = !mWork.current.empty() && mWork.current.size() == mWork.targets.size();
        if (!sizesMatch) {
            mWork.current.assign(mWork.targets.begin(), mWork.targets.end());
        }
        for (std::size_t i = 0; i < mWork.records.size() && i < mWork.targets.size(); ++i) {
            LabColor& current = mWork.current[i];
            const LabColor& target = mWork.targets[i];
            if (sizesMatch) {
                current.L = (1.0f - alpha) * current.L + alpha * target.L;
                current.a = (1.0f - alpha) * current.a + alpha * target.a;
                current.b = (1.0f - alpha) * current.b + alpha * target.b;
            }
            LabColor lab = current;
            auto& record = mWork.records[i];
            if (useLab) {
                lab.L = std::clamp(lab.L * gain * record.level * mBrightness.load(), 0.0f, 100.0f);
            }
            float x, y, z, r, g, b;
            ColorConversion::LabToXyz(lab, x, y, z);
            ColorConversion::XyzToRgb(x, y, z, r, g, b);
            if (useLab) {
                // The lightness already carries level, gain and brightness: the colour goes out as it is.
                record.r = r;
                record.g = g;
                record.b = b;
            } else {
                record.r = r * record.level * gain;
                record.g = g * record.level * gain;
                record.b = b * record.level * gain;
                const float largest = std::max({r, g, b});
                if (largest > 0.0f) {
                    scale = std::min(scale, 1.0f / largest);
                }
            }
        }
        if (useLab) {
            scale = 1.0f;
        }
    }

    std::shared_ptr<Audio::IMusicAnalyserDebugger> debugger;
    {
        std::lock_guard<std::mutex> state(mStateLock);
        // Store the pass's results unless the channels changed meanwhile.
        if (haveTargets && mWork.targets.size() == mTargetColors.size() && mWork.records.size() == mRecords.size()) {
            mCurrentColors.assign(mWork.current.begin(), mWork.current.end());
            for (std::size_t i = 0; i < mRecords.size(); ++i) {
                mRecords[i].r = mWork.records[i].r;
                mRecords[i].g = mWork.records[i].g;
                mRecords[i].b = mWork.records[i].b;
            }
            if (!mRecords.empty() && mLightEffects.size() == lightCount && lightCount > 0) {
                MixerLock mixer(stream);
                for (std::size_t j = 0; j < mLightEffects.size(); ++j) {
                    const auto& record = mRecords[j % mTargetColors.size() % mRecords.size()];
                    mLightEffects[j]->SetColor(
                        (*lights)[j]->GetId(),
                        qirstream::Color(record.r * scale, record.g * scale, record.b * scale, 1.0));
                    if (mLightEffects[j]->IsDisabled()) {
                        mLightEffects[j]->Enable();
                    }
                }
            }
        }
        debugger = mMusicDebugger.lock();
    }
    if (debugger) {
        std::vector<std::array<float, 3>> current, targets;
        for (const auto& c : mWork.current) {
            current.push_back({c.L, c.a, c.b});
        }
        for (const auto& t : mWork.targets) {
            targets.push_back({t.L, t.a, t.b});
        }
        debugger->OnColorRecords(current, targets);
    }
    stream->RenderSingleFrame();
    return true;
}

void AudioLightSynchronizer::Interpolate() {
    Util::SetThreadName(nullptr, "ALSInpterpolation");
    mLoopStatistics.ZeroCounters("ALS");
    PacedLoop::Pass pass;
    pass.run = [this](float rate) { return RunInterpolationPass(rate); };
    pass.warnOfOverruns = [](std::uint32_t overruns, double periodMs, double elapsedMs) {
        Util::Log("%u Warning, audio interpolation loop is taking more than %fms to run: %fms\n", overruns, periodMs,
                  elapsedMs);
    };
    pass.onBegin = [this] { mLoopStatistics.BeginPass(); };
    pass.onEnd = [this] { mLoopStatistics.EndPass(); };
    mLoop->Run(mStopped, pass);
    DisableLightEffects();
}

void AudioLightSynchronizer::SetLoopClock(PacedLoop::Clock clock) {
    if (mStopped.load()) {
        std::lock_guard<std::mutex> state(mStateLock);
        mLoopClock = std::move(clock);
        mLastBlockTime = mLoopClock.now();
        mLoop = std::make_unique<PacedLoop>(mLoopRate, mLoopClock);
    }
}

void AudioLightSynchronizer::DisableLightEffects() {
    const auto stream = mLightApi->GetStream();
    std::lock_guard<std::mutex> effects(mEffectLock);
    MixerLock mixer(stream);
    for (const auto& effect : mLightEffects) {
        if (effect->IsEnabled()) {
            effect->Disable();
        }
    }
}

}  // namespace Qir
