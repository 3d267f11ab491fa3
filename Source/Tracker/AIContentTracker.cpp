#include "Source/Tracker/AIContentTracker.h"

#include "Source/Config/Configuration.h"
#include "Source/Platform/Executor.h"
#include "Source/Platform/ICoreAccess.h"
#include "Source/Platform/Log.h"
#include "Source/ScreenCapture/IMultiScreenCapturer.h"
#include "Source/Tracker/AIDebugImage.h"
#include "Source/Tracker/AIModelFile.h"
#include "Source/Tracker/IAIEffect.h"
#include "Source/Tracker/IAppControl.h"
#include "Source/Tracker/IInference.h"
#include "Source/Tracker/ModelInputBitmap.h"
#include "Source/Tracker/OpenCvInference.h"
#include "qirstream/effects/Effect.h"
#include "qirstream/effects/ExplosionEffect.h"
#include "qirstream/effects/IPlayer.h"
#include "qirstream/effects/LightScript.h"

#include <QFile>

#include <mbedtls/platform_util.h>

#include <thread>

namespace Corvane {
namespace {

constexpr auto kBusyPoll = std::chrono::milliseconds(10);
// Captured frames are plain memory bitmaps here, so their native kind is always this one.
constexpr int kCapturedFrameKind = 0;

std::string ReadMappingResource() {
    QFile file(":/AIModels/mapping.json");
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

std::shared_ptr<AIContentTracker> AIContentTracker::Create(std::shared_ptr<Core::ICoreAccess> coreAccess,
                                                           std::shared_ptr<Config::Configuration> configuration,
                                                           AIModelSettings modelSettings, EngineFactory engineFactory,
                                                           EffectFactory effectFactory) {
    if (!engineFactory) {
        engineFactory = [] { return std::make_shared<OpenCvInference>(); };
    }
    return std::shared_ptr<AIContentTracker>(new AIContentTracker(std::move(coreAccess), std::move(configuration),
                                                                  std::move(modelSettings), std::move(engineFactory),
                                                                  std::move(effectFactory)));
}

AIContentTracker::AIContentTracker(std::shared_ptr<Core::ICoreAccess> aCoreAccess,
                                   std::shared_ptr<Config::Configuration> aConfiguration,
                                   AIModelSettings aModelSettings, EngineFactory aEngineFactory,
                                   EffectFactory aEffectFactory)
    : mCoreAccess(aCoreAccess),
      mConfiguration(std::move(aConfiguration)),
      mModelSettings(std::move(aModelSettings)),
      mEngineFactory(std::move(aEngineFactory)),
      mEffectFactory(std::move(aEffectFactory)) {}

AIContentTracker::~AIContentTracker() {
    Deinit(true);
}

bool AIContentTracker::TryLock() {
    uint8_t expected = 0;
    return mBusy.compare_exchange_strong(expected, 1, std::memory_order_acquire);
}

void AIContentTracker::Unlock() {
    mBusy.store(0, std::memory_order_release);
}

void AIContentTracker::LockWaiting() {
    while (!TryLock()) {
        std::this_thread::sleep_for(kBusyPoll);
    }
}

void AIContentTracker::WaitForPendingInference() {
    if (mPendingInference.valid()) {
        mPendingInference.wait();
    }
}

void AIContentTracker::QueueOnGuiThread(std::function<void(AIContentTracker&)> task) {
    const auto core = mCoreAccess.lock();
    const auto executor = core ? core->GetExecutor() : nullptr;
    if (!executor) {
        return;
    }
    executor->QueueTask([weak = weak_from_this(), task = std::move(task)] {
        if (const auto self = weak.lock()) {
            task(*self);
        }
    });
}

std::string AIContentTracker::GetModelPath() const {
    return mModelSettings.modelPath.empty() ? AIModelFile::GetDefaultModelPath() : mModelSettings.modelPath;
}

unsigned AIContentTracker::GetCurrentAdapter() const {
    const auto current = mEngine;
    return current ? current->GetAdapter() : 0;
}

unsigned AIContentTracker::GetDefaultAdapter() const {
    const auto current = mEngine;
    return current ? current->GetDefaultAdapter() : 0;
}

std::shared_ptr<IAIEffect> AIContentTracker::GetEffect() const {
    std::lock_guard<std::mutex> lock(mEffectMutex);
    return mEffect;
}

void AIContentTracker::SetEnabled(bool value) {
    std::lock_guard<std::mutex> lock(mEffectMutex);
    mEnabled = value;
    if (mEffect) {
        mEffect->SetEnabled(value);
    }
}

void AIContentTracker::SetEffectIntensity(int32_t intensity) {
    std::lock_guard<std::mutex> lock(mEffectMutex);
    mEffectIntensity = intensity;
    if (mEffect) {
        mEffect->SetIntensity(intensity);
    }
}

void AIContentTracker::PreInit(unsigned adapter) {
    if (mInitialised || !TryLock()) {
        return;
    }
    const auto core = mCoreAccess.lock();
    const auto executor = core ? core->GetExecutor() : nullptr;
    if (!executor) {
        Util::Log("[AIContentTracker.PreInit] Error, core access is null!\n");
        Unlock();
        return;
    }
    // The task keeps the tracker alive: the busy lock it holds is released only by it.
    executor->QueueAsyncTask([self = shared_from_this(), adapter] { self->InitInternal(adapter); });
}

void AIContentTracker::InitInternal(unsigned adapter) {
    bool ready = false;
    {
        struct ReleaseBusy {
            AIContentTracker& tracker;
            ~ReleaseBusy() { tracker.Unlock(); }
        } release{*this};
        ready = LoadAndJoinCapture(adapter);
    }
    // Queued once the busy lock is free, so that the task (which only tries the lock) is not lost
    // to the end of the initialisation.
    if (ready && mDebugViewAttached) {
        QueueOnGuiThread([path = GetModelPath()](AIContentTracker& self) { self.ShowModelInDebugView(path); });
    }
}

bool AIContentTracker::LoadAndJoinCapture(unsigned adapter) {
    const auto core = mCoreAccess.lock();
    if (!core) {
        Util::Log("[AIContentTracker.PreInit] Error, core access is null!\n");
        return false;
    }
    const std::string path = GetModelPath();
    if (path.empty()) {
        Util::Log("[AIContentTracker.Init] No model specified!\n");
        return false;
    }
    Util::Log("[AIContentTracker.Init] Loading %s\n", path.c_str());
    const auto enciphered = AIModelFile::ReadFile(path);
    const auto plain = enciphered ? AIModelFile::DecryptModel(*enciphered, mModelSettings) : nullptr;
    if (!plain) {
        Util::Log("[AIContentTracker.Init] Model data is null!\n");
        return false;
    }
    mEngine = mEngineFactory();
    const bool loaded = mEngine && mEngine->Init(plain->data(), plain->size(), adapter);
    mbedtls_platform_zeroize(plain->data(), plain->size());
    if (!loaded) {
        Util::Log("[AIContentTracker.Init] Can't initialize inference engine!\n");
        return false;
    }
    InitMapping();
    if (mEffectFactory) {
        std::lock_guard<std::mutex> lock(mEffectMutex);
        mEffect = mEffectFactory();
        if (mEffect) {
            const int32_t chosen = mEffectIntensity;
            mEffect->SetIntensity(
                chosen >= 0 ? chosen
                            : static_cast<int32_t>(mConfiguration->GetAppConfig().GetAI().GetEffectIntensity()));
            mEffect->SetEnabled(mEnabled);
        }
    }
    if (const auto capturer = core->GetScreenCapturer()) {
        capturer->AddSink(shared_from_this());
    }
    mInitialised = true;
    return true;
}

void AIContentTracker::Deinit(bool fromDestructor) {
    LockWaiting();
    WaitForPendingInference();
    mPendingInference = {};
    if (!fromDestructor) {
        const auto core = mCoreAccess.lock();
        if (const auto capturer = core ? core->GetScreenCapturer() : nullptr) {
            capturer->RemoveSink(shared_from_this());
        }
    }
    mEngine.reset();
    mInitialised = false;
    mAiErrorReported = false;
    Unlock();
}

void AIContentTracker::OnCaptureData(const ScreenCapture::FrameSet& frames) {
    if (!mEnabled) {
        return;
    }
    ApplyAreaBrightness();
    if (frames.empty()) {
        return;
    }
    if (frames.size() >= 2) {
        if (mMultipleDisplays) {
            mMultipleDisplays();
        }
        return;
    }
    if (!TryLock()) {
        return;
    }
    struct ReleaseBusy {
        AIContentTracker& tracker;
        ~ReleaseBusy() { tracker.Unlock(); }
    } release{*this};

    const std::shared_ptr<Graphics::IBitmap>& frame = std::get<1>(frames.front());
    if (mPendingInference.valid()) {
        if (mPendingInference.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            return;  // the detector is busy: this frame is dropped
        }
        TakeFinishedResult(frame);
    }
    if (!mInitialised || !mEngine || !frame) {
        return;
    }
    const unsigned detectFps = mConfiguration->GetAppConfig().GetAI().GetDetectFPS();
    const auto now = mClock();
    if (detectFps == 0 || now - mLastInferenceStart < std::chrono::duration<double>(1.0 / detectFps)) {
        return;
    }
    const auto preparing = std::chrono::steady_clock::now();
    if (!PrepareInput(*frame)) {
        return;
    }
    const double inputMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - preparing).count();
    mLastInferenceStart = now;
    mPendingInference = std::async(std::launch::async, [runner = mEngine, inputMs] {
        AIResult result = runner->Run();
        result.inputMs = inputMs;
        return result;
    });
}

void AIContentTracker::SetDebugView(AIDebugImage* view) {
    mDebugView = view;
    mDebugViewAttached = view != nullptr;
}

void AIContentTracker::ShowModelInDebugView(const std::string& modelPath) {
    if (!mDebugView || !TryLock()) {
        return;
    }
    if (const auto current = mEngine) {
        mDebugView->setWidth(current->GetModelInputWidth());
        mDebugView->setHeight(current->GetModelInputHeight());
        mDebugView->setProperty("modelPath", QString::fromStdString(modelPath));
        mDebugView->setProperty("modelFloat16", current->ModelInputTypeIsFloat16());
        mDebugView->setProperty("gpuFloat16", current->IsGpuFloat16());
        mDebugView->setProperty("adapterDesc", QString::fromStdWString(current->GetAdapterDescription()));
        if (const auto currentEffect = GetEffect()) {
            mDebugView->setProperty("explosionEnabled", currentEffect->IsEnabled());
        }
    }
    Unlock();
}

void AIContentTracker::ShowResultInDebugView(AIResult result, const std::shared_ptr<Graphics::IBitmap>& image) {
    FillLabels(result);
    mDebugView->setProperty("fullGpuPipeline", mEngine && mEngine->GetNativeInputKind() == kCapturedFrameKind);
    mDebugView->Update(image, result);
}

void AIContentTracker::OnSyncStateChanged(const IAppControl* application) {
    if (!mInitialised || application == nullptr || application->IsStreaming()) {
        return;
    }
    LockWaiting();
    WaitForPendingInference();
    for (auto& [key, entry] : mMappedLightScripts) {
        // The script's actions all follow its timeline; when a player drives that timeline, bring
        // it up to the present so the script does not resume from where the sync left it.
        const auto player = entry.lightScript
                                ? std::dynamic_pointer_cast<qirstream::IPlayer>(entry.lightScript->GetTimeline())
                                : nullptr;
        if (player) {
            player->IsFinished();
        }
    }
    Unlock();
}

void AIContentTracker::ApplyAreaBrightness() {
    if (!mAreaBrightness) {
        return;
    }
    const double brightness = mAreaBrightness();
    if (brightness == mLastAreaBrightness) {
        return;
    }
    for (auto& [key, entry] : mMappedEffects) {
        if (entry.effect) {
            entry.effect->SetIntensity(brightness);
        }
    }
    for (auto& [key, entry] : mMappedLightScripts) {
        if (entry.lightScript) {
            entry.lightScript->SetIntensity(brightness);
        }
    }
    mLastAreaBrightness = brightness;
}

bool AIContentTracker::PrepareInput(Graphics::IBitmap& frame) {
    const int width = static_cast<int>(mEngine->GetModelInputWidth());
    const int height = static_cast<int>(mEngine->GetModelInputHeight());
    int x = 0;
    int y = 0;
    int currentWidth = 0;
    int currentHeight = 0;
    if (mInput) {
        mInput->GetRect(x, y, currentWidth, currentHeight, false);
    }
    if (!mInput || currentWidth != width || currentHeight != height) {
        mInput = std::make_shared<ModelInputBitmap>(width, height);
        mInputBoundTo.reset();
    }
    if (mInputBoundTo != mEngine) {
        mEngine->SetInput(mInput);
        mInputBoundTo = mEngine;
    }
    return mInput->DrawFrom(frame);
}

void AIContentTracker::TakeFinishedResult(const std::shared_ptr<Graphics::IBitmap>& /*frame*/) {
    AIResult result = mPendingInference.get();
    if (result.error) {
        if (!mAiErrorReported) {
            mAiErrorReported = true;
            if (mErrorHandler) {
                mErrorHandler();
            }
        }
        return;
    }
    if (mDebugView && mLastFrameKind != kCapturedFrameKind) {
        QMetaObject::invokeMethod(mDebugView, "resetMinMaxValues", Qt::AutoConnection);
        mLastFrameKind = kCapturedFrameKind;
    }
    const std::shared_ptr<Graphics::IBitmap> image = mInput;
    if (!image) {
        return;
    }
    if (const auto current = GetEffect()) {
        current->Apply(result, image);
    }
    if (mDebugView && mDebugView->isVisible()) {
        ShowResultInDebugView(result, image);
    }
    if (mResultObserver) {
        FillLabels(result);
        mResultObserver(result, image);
    }
}

void AIContentTracker::InitMapping() {
    InitMappingFromText(ReadMappingResource());
}

void AIContentTracker::InitMappingFromText(const std::string& text) {
    mMapping = support::JSONNode::parse(text);
    const bool parsed = !mMapping.is_null();
    if (!parsed) {
        Util::Log("[AIContentTracker.InitMapping] Error parsing json file!\n");
    }
    if (mDebugViewAttached) {
        if (!mCoreAccess.lock()) {
            Util::Log("[AIContentTracker.InitMapping] Error, core access is null!\n");
            return;
        }
        QueueOnGuiThread([](AIContentTracker& self) {
            if (self.mDebugView) {
                self.mDebugView->setProperty("mappingPath", QString());
            }
        });
    }
    if (!parsed) {
        return;
    }
    const support::JSONNode* classes = mMapping.find("Mapping");
    if (classes == nullptr || !classes->is_object()) {
        return;
    }
    for (const support::JSONNode& entry : *classes) {
        if (!entry.is_object()) {
            continue;
        }
        const support::JSONNode* effectNode = entry.find("Effect");
        if (effectNode == nullptr || !effectNode->is_object()) {
            continue;
        }
        const support::JSONNode* priorityNode = entry.find("Priority");
        const int priority = priorityNode != nullptr && priorityNode->type() == support::JSONType::Number
                                 ? static_cast<int>(priorityNode->as_int())
                                 : 0;
        const std::string type = qirstream::Serializable::GetTypeAttribute(effectNode);
        if (type == "qirstream.ExplosionEffect") {
            auto explosion = std::make_shared<qirstream::ExplosionEffect>("", 0);
            explosion->Deserialize(effectNode);
            mMappedEffects[entry.name()] = {explosion, nullptr, priority};
        } else if (type == qirstream::LightScript::TypeName) {
            if (auto script = std::dynamic_pointer_cast<qirstream::LightScript>(
                    qirstream::Serializable::DeserializeObject(effectNode))) {
                mMappedLightScripts[entry.name()] = {nullptr, script, priority};
            }
        } else if (auto built = std::dynamic_pointer_cast<qirstream::Effect>(
                       qirstream::Serializable::DeserializeObject(effectNode))) {
            mMappedEffects[entry.name()] = {built, nullptr, priority};
        }
    }
}

void AIContentTracker::FillLabels(AIResult& result) const {
    const support::JSONNode* classes = mMapping.is_null() ? nullptr : mMapping.find("Mapping");
    if (classes == nullptr || !classes->is_object()) {
        return;
    }
    for (AIDetection& detection : result.detections) {
        const support::JSONNode* entry = classes->find(std::to_string(detection.classIndex));
        if (entry == nullptr || !entry->is_object()) {
            continue;
        }
        if (const support::JSONNode* name = entry->find("Name");
            name != nullptr && name->type() == support::JSONType::String) {
            detection.name = name->as_string();
        }
        if (const support::JSONNode* threshold = entry->find("Threshold");
            threshold != nullptr && threshold->type() == support::JSONType::Number) {
            detection.threshold = static_cast<float>(threshold->as_float());
        }
    }
}

}  // namespace Corvane
