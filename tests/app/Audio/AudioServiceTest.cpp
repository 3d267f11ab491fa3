#include "common/app/AudioLogRecorder.h"
#include "common/app/MainThreadList.h"

#include "Source/Audio/AudioService.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using Audio::AudioDevice;

class Recorder : public Audio::IAudioNotificationSink {
public:
    void OnAudioDeviceAdded(const AudioDevice& device) override { calls.push_back("added " + Id(device)); }
    void OnAudioDeviceRemoved(const AudioDevice& device) override { calls.push_back("removed " + Id(device)); }
    void OnDefaultAudioDeviceChanged(const AudioDevice& device) override { calls.push_back("default " + Id(device)); }
    void OnAudioDeviceChanged(const AudioDevice& device, std::int32_t change) override
    {
        calls.push_back("changed " + Id(device) + " " + std::to_string(change));
    }
    static std::string Id(const AudioDevice& device) { return std::string(device.id.begin(), device.id.end()); }

    std::vector<std::string> calls;
};

AudioDevice Device(const std::wstring& id)
{
    AudioDevice device;
    device.id = id;
    device.name = L"Name of " + id;
    return device;
}

class AudioServiceFixture : public ::testing::Test {
protected:
    void SetUp() override { service->Init(mainThread.Queue()); }

    corvane::test::MainThreadList mainThread;
    std::shared_ptr<Audio::AudioService> service = std::make_shared<Audio::AudioService>();
};

TEST_F(AudioServiceFixture, RegisteringTwiceLogsOnceAndDeliversOnce)
{
    corvane::test::AudioLogRecorder log;
    auto sink = std::make_shared<Recorder>();
    service->RegisterAudioNotificationSink(sink);
    service->RegisterAudioNotificationSink(sink);
    EXPECT_EQ(log.Count("Trying to register an audio notification sink that is already registered!\n"), 1);
    service->OnAudioDeviceAdded(Device(L"a"));
    EXPECT_EQ(sink->calls, std::vector<std::string>{"added a"});
}

TEST_F(AudioServiceFixture, MainThreadDeliversAtOnceOtherThreadsAtTheNextPass)
{
    auto sink = std::make_shared<Recorder>();
    service->RegisterAudioNotificationSink(sink);
    service->OnAudioDeviceChanged(Device(L"m"), 0);
    EXPECT_EQ(sink->calls, std::vector<std::string>{"changed m 0"});

    std::thread([&] {
        service->OnAudioDeviceChanged(Device(L"t"), 0);
        service->OnAudioDeviceRemoved(Device(L"r"));
        service->OnDefaultAudioDeviceChanged(Device(L"d"));
    }).join();
    EXPECT_EQ(sink->calls.size(), 1u) << "nothing before the main thread's pass";
    EXPECT_EQ(mainThread.RunPending(), 3);
    EXPECT_EQ(sink->calls, (std::vector<std::string>{"changed m 0", "changed t 0", "removed r", "default d"}));
}

TEST_F(AudioServiceFixture, QueuedNotificationKeepsTheServiceAlive)
{
    auto sink = std::make_shared<Recorder>();
    service->RegisterAudioNotificationSink(sink);
    std::thread([&] { service->OnAudioDeviceAdded(Device(L"late")); }).join();
    std::weak_ptr<Audio::AudioService> watcher = service;
    service.reset();
    EXPECT_FALSE(watcher.expired());
    mainThread.RunPending();
    EXPECT_TRUE(watcher.expired());
    EXPECT_EQ(sink->calls, std::vector<std::string>{"added late"});
}

TEST_F(AudioServiceFixture, GoneSinksAreSkippedAndNewOnesStillRegister)
{
    auto gone = std::make_shared<Recorder>();
    service->RegisterAudioNotificationSink(gone);
    gone.reset();
    service->OnAudioDeviceAdded(Device(L"x"));
    auto fresh = std::make_shared<Recorder>();
    service->RegisterAudioNotificationSink(fresh);
    service->OnAudioDeviceAdded(Device(L"y"));
    EXPECT_EQ(fresh->calls, std::vector<std::string>{"added y"});
}

}  // namespace
