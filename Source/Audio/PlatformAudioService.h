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

private:
    void RunWorker();
    bool ConnectLocked();
    void RequestRefresh(bool applications, bool input);
    void RefreshApplicationList();
    void RefreshDefaultInput();
    bool ReadDefaultInput(bool& present);
    bool BuildApplicationList(std::vector<AudioDevice>& applications);

    bool initialised = false;
    bool hasDefaultInput = false;
    bool listBuilt = false;
    std::vector<AudioDevice> devices;
    std::mutex deviceMutex;

    std::shared_ptr<PulseConnection> connection;
    std::mutex workMutex;
    std::condition_variable workChanged;
    bool refreshApplications = false;
    bool refreshInput = false;
    bool connectionLost = false;
    bool stopping = false;
    std::unique_ptr<support::Thread> worker;
};

}  // namespace Audio
