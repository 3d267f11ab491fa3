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
    : coreAccess(aCoreAccess),
      configuration(std::move(aConfiguration)),
      modelSettings(std::move(aModelSettings)),
      engineFactory(std::move(aEngineFactory)),
      effectFactory(std::move(aEffectFactory)) {}

AIContentTracker::~AIContentTracker() {
    Deinit(true);
}

bool AIContentTracker::TryLock() {
    uint8_t expected = 0;
    return busy.compare_exchange_strong(expected, 1, std::memory_order_acquire);
}

void AIContentTracker::Unlock() {
    busy.store(0, std::memory_order_release);
}

void AIContentTracker::LockWaiting() {
    while (!TryLock()) {
        std::this_thread::sleep_for(kBusyPoll);
    }
}

void AIContentTracker::WaitForPendingInference() {
    if (pendingInference.valid()) {
        pendingInference.wait();
    }
}

void AIContentTracker::QueueOnGuiThread(std::function<void(AIContentTracker&)> task) {
    const auto core = coreAccess.lock();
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
    return modelSettings.modelPath.empty() ? AIModelFile::GetDefaultModelPath() : modelSettings.modelPath;
}

unsigned AIContentTracker::GetCurrentAdapter() const {
    const auto current = engine;
    return current ? current->GetAdapter() : 0;
}

unsigned AIContentTracker::GetDefaultAdapter() const {
    const auto current = engine;
    return current ? current->GetDefaultAdapter() : 0;
}

std::shared_ptr<IAIEffect> AIContentTracker::GetEffect() const {
    std::lock_guard<std::mutex> lock(effectMutex);
    return effect;
}

void AIContentTracker::SetEnabled(bool value) {
    std::lock_guard<std::mutex> lock(effectMutex);
    enabled = value;
    if (effect) {
        effect->SetEnabled(value);
    }
}

void AIContentTracker::SetEffectIntensity(int32_t intensity) {
    std::lock_guard<std::mutex> lock(effectMutex);
    effectIntensity = intensity;
    if (effect) {
        effect->SetIntensity(intensity);
    }
}

void AIContentTracker::PreInit(unsigned adapter) {
    if (initialised || !TryLock()) {
        return;
    }
    const auto core = coreAccess.lock();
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
    if (ready && debugViewAttached) {
        QueueOnGuiThread([path = GetModelPath()](AIContentTracker& self) { self.ShowModelInDebugView(path); });
    }
}

bool AIContentTracker::LoadAndJoinCapture(unsigned adapter) {
    const auto core = coreAccess.lock();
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
    const auto plain = enciphered ? AIModelFile::DecryptModel(*enciphered, modelSettings) : nullptr;
    if (!plain) {
        Util::Log("[AIContentTracker.Init] Model data is null!\n");
        return false;
    }
    engine = engineFactory();
    const bool loaded = engine && engine->Init(plain->data(), plain->size(), adapter);
    mbedtls_platform_zeroize(plain->data(), plain->size());
    if (!loaded) {
        Util::Log("[AIContentTracker.Init] Can't initialize inference engine!\n");
        return false;
    }
    InitMapping();
    if (effectFactory) {
        std::lock_guard<std::mutex> lock(effectMutex);
        effect = effectFactory();
        if (effect) {
            const int32_t chosen = effectIntensity;
            effect->SetIntensity(
                chosen >= 0 ? chosen
                            : static_cast<int32_t>(configuration->GetAppConfig().GetAI().GetEffectIntensity()));
            effect->SetEnabled(enabled);
        }
    }
    if (const auto capturer = core->GetScreenCapturer()) {
        capturer->AddSink(shared_from_this());
    }
    initialised = true;
    return true;
}

void AIContentTracker::Deinit(bool fromDestructor) {
    LockWaiting();
    WaitForPendingInference();
    pendingInference = {};
    if (!fromDestructor) {
        const auto core = coreAccess.lock();
        if (const auto capturer = core ? core->GetScreenCapturer() : nullptr) {
            capturer->RemoveSink(shared_from_this());
        }
    }
    engine.reset();
    initialised = false;
    aiErrorReported = false;
    Unlock();
}

void AIContentTracker::OnCaptureData(const ScreenCapture::FrameSet& frames) {
    if (!enabled) {
        return;
    }
    ApplyAreaBrightness();
    if (frames.empty()) {
        return;
    }
    if (frames.size() >= 2) {
        if (multipleDisplays) {
            multipleDisplays();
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
    if (pendingInference.valid()) {
        if (pendingInference.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            return;  // the detector is busy: this frame is dropped
        }
        TakeFinishedResult(frame);
    }
    if (!initialised || !engine || !frame) {
        return;
    }
    const unsigned detectFps = configuration->GetAppConfig().GetAI().GetDetectFPS();
    const auto now = clock();
    if (detectFps == 0 || now - lastInferenceStart < std::chrono::duration<double>(1.0 / detectFps)) {
        return;
    }
    const auto preparing = std::chrono::steady_clock::now();
    if (!PrepareInput(*frame)) {
        return;
    }
    const double inputMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - preparing).count();
    lastInferenceStart = now;
    pendingInference = std::async(std::launch::async, [runner = engine, inputMs] {
        AIResult result = runner->Run();
        result.inputMs = inputMs;
        return result;
    });
}

void AIContentTracker::SetDebugView(AIDebugImage* view) {
    debugView = view;
    debugViewAttached = view != nullptr;
}

void AIContentTracker::ShowModelInDebugView(const std::string& modelPath) {
    if (!debugView || !TryLock()) {
        return;
    }
    if (const auto current = engine) {
        debugView->setWidth(current->GetModelInputWidth());
        debugView->setHeight(current->GetModelInputHeight());
        debugView->setProperty("modelPath", QString::fromStdString(modelPath));
        debugView->setProperty("modelFloat16", current->ModelInputTypeIsFloat16());
        debugView->setProperty("gpuFloat16", current->IsGpuFloat16());
        debugView->setProperty("adapterDesc", QString::fromStdWString(current->GetAdapterDescription()));
        if (const auto currentEffect = GetEffect()) {
            debugView->setProperty("explosionEnabled", currentEffect->IsEnabled());
        }
    }
    Unlock();
}

void AIContentTracker::ShowResultInDebugView(AIResult result, const std::shared_ptr<Graphics::IBitmap>& image) {
    FillLabels(result);
    debugView->setProperty("fullGpuPipeline", engine && engine->GetNativeInputKind() == kCapturedFrameKind);
    debugView->Update(image, result);
}

void AIContentTracker::OnSyncStateChanged(const IAppControl* application) {
    if (!initialised || application == nullptr || application->IsStreaming()) {
        return;
    }
    LockWaiting();
    WaitForPendingInference();
    for (auto& [key, entry] : mappedLightScripts) {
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
    if (!areaBrightness) {
        return;
    }
    const double brightness = areaBrightness();
    if (brightness == lastAreaBrightness) {
        return;
    }
    for (auto& [key, entry] : mappedEffects) {
        if (entry.effect) {
            entry.effect->SetIntensity(brightness);
        }
    }
    for (auto& [key, entry] : mappedLightScripts) {
        if (entry.lightScript) {
            entry.lightScript->SetIntensity(brightness);
        }
    }
    lastAreaBrightness = brightness;
}

bool AIContentTracker::PrepareInput(Graphics::IBitmap& frame) {
    const int width = static_cast<int>(engine->GetModelInputWidth());
    const int height = static_cast<int>(engine->GetModelInputHeight());
    int x = 0;
    int y = 0;
    int currentWidth = 0;
    int currentHeight = 0;
    if (input) {
        input->GetRect(x, y, currentWidth, currentHeight, false);
    }
    if (!input || currentWidth != width || currentHeight != height) {
        input = std::make_shared<ModelInputBitmap>(width, height);
        inputBoundTo.reset();
    }
    if (inputBoundTo != engine) {
        engine->SetInput(input);
        inputBoundTo = engine;
    }
    return input->DrawFrom(frame);
}

void AIContentTracker::TakeFinishedResult(const std::shared_ptr<Graphics::IBitmap>& /*frame*/) {
    AIResult result = pendingInference.get();
    if (result.error) {
        if (!aiErrorReported) {
            aiErrorReported = true;
            if (errorHandler) {
                errorHandler();
            }
        }
        return;
    }
    if (debugView && lastFrameKind != kCapturedFrameKind) {
        QMetaObject::invokeMethod(debugView, "resetMinMaxValues", Qt::AutoConnection);
        lastFrameKind = kCapturedFrameKind;
    }
    const std::shared_ptr<Graphics::IBitmap> image = input;
    if (!image) {
        return;
    }
    if (const auto current = GetEffect()) {
        current->Apply(result, image);
    }
    if (debugView && debugView->isVisible()) {
        ShowResultInDebugView(result, image);
    }
    if (resultObserver) {
        FillLabels(result);
        resultObserver(result, image);
    }
}

void AIContentTracker::InitMapping() {
    InitMappingFromText(ReadMappingResource());
}

void AIContentTracker::InitMappingFromText(const std::string& text) {
    mapping = support::JSONNode::parse(text);
    const bool parsed = !mapping.is_null();
    if (!parsed) {
        Util::Log("[AIContentTracker.InitMapping] Error parsing json file!\n");
    }
    if (debugViewAttached) {
        if (!coreAccess.lock()) {
            Util::Log("[AIContentTracker.InitMapping] Error, core access is null!\n");
            return;
        }
        QueueOnGuiThread([](AIContentTracker& self) {
            if (self.debugView) {
                self.debugView->setProperty("mappingPath", QString());
            }
        });
    }
    if (!parsed) {
        return;
    }
    const support::JSONNode* classes = mapping.find("Mapping");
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
            mappedEffects[entry.name()] = {explosion, nullptr, priority};
        } else if (type == qirstream::LightScript::TypeName) {
            if (auto script = std::dynamic_pointer_cast<qirstream::LightScript>(
                    qirstream::Serializable::DeserializeObject(effectNode))) {
                mappedLightScripts[entry.name()] = {nullptr, script, priority};
            }
        } else if (auto built = std::dynamic_pointer_cast<qirstream::Effect>(
                       qirstream::Serializable::DeserializeObject(effectNode))) {
            mappedEffects[entry.name()] = {built, nullptr, priority};
        }
    }
}

void AIContentTracker::FillLabels(AIResult& result) const {
    const support::JSONNode* classes = mapping.is_null() ? nullptr : mapping.find("Mapping");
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
