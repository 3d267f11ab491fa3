#pragma once

#include "Source/Audio/AudioService.h"
#include "Source/Audio/PulseConnection.h"

#include "support/threads/Thread.h"

#include <condition_variable>

namespace Core {
class ICoreAccess;
}
#include <memory>

namespace Audio {

// The audio service over the sound server: "output" (everything played, the monitor of the default
// sink), "input" (the default source, when it is a real input and not a monitor) and one entry per
// application that plays (its sink inputs). Sink-input and server events refresh the list on the
// service's own thread, which also reconnects after the server went away.
class PlatformAudioService : public AudioService {
public:
    static constexpr const char* kThreadName = "AudioService";

    // Makes and initialises the service; an empty pointer with the code when Init fails. The core
    // access gives the executor whose main-thread list carries the notifications.
    static std::shared_ptr<PlatformAudioService> Create(Core::ICoreAccess* access, std::int32_t& code);
    static std::shared_ptr<PlatformAudioService> Create(MainThreadQueue mainThreadQueue, std::int32_t& code);

    ~PlatformAudioService() override;

    void GetAudioDevices(std::vector<AudioDevice>& devices) override;
    std::int32_t Init(MainThreadQueue mainThreadQueue) override;
    void UnInit() override;

    static AudioDevice OutputEntry();
    static AudioDevice InputEntry();

    // The loopback device "Corvane Audio": the name of the first sink whose description is exactly that
    // text, empty when there is none.
    std::string FindLoopbackDevice();
    // The loopback driver's version (the sink's property "corvane.driver.version" as a decimal
    // number); -1 when there is no loopback device or the value is not a number.
    std::int32_t GetDriverVersion();

    // The program's "load the audio driver" action: loads "Corvane Audio" on the sound server as the
    // user (nothing to do when it exists); true when the device exists afterwards.
    bool LoadAudioCaptureDriver();
    // The process ids of the applications playing into "Corvane Audio", in the order they started;
    // this process is left out. Empty without the device.
    std::vector<int> GetLoopbackClients();
    // Chooses the application whose sound the loopback device's application stream carries ("" for
    // none). Its processes that play into the device now are taken, with every stream they play into
    // it later; a process that starts playing after the choice joins only when the application is
    // chosen again. False (nothing changed) without the device or the server.
    bool SetApplicationToCapture(const std::string& applicationId);
    std::string GetApplicationToCapture();
    // The streams the taken processes play into the device now, in the order they were made.
    std::vector<std::uint32_t> GetCapturedStreams();

private:
    std::shared_ptr<PulseConnection> CurrentConnection();
    void RunWorker();
    bool ConnectLocked();
    void RequestRefresh(bool applications, bool input);
    void RefreshApplicationList();
    void RefreshDefaultInput();
    bool ReadDefaultInput(bool& present);
    bool BuildApplicationList(std::vector<AudioDevice>& applications);

    bool mInitialised = false;
    bool mHasDefaultInput = false;
    bool mListBuilt = false;
    std::vector<AudioDevice> mDevices;
    std::mutex mDeviceMutex;

    std::shared_ptr<PulseConnection> mConnection;
    std::mutex mWorkMutex;
    std::condition_variable mWorkChanged;
    bool mRefreshApplications = false;
    bool mRefreshInput = false;
    bool mConnectionLost = false;
    bool mStopping = false;
    std::unique_ptr<support::Thread> mWorker;

    std::mutex mCaptureMutex;
    std::string mApplicationToCapture;
    std::vector<std::uint32_t> mCapturedConnections;
};

}  // namespace Audio
