#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Source/Audio/IMusicAnalyser.h"

namespace Core::Config {
class ICoreConfigProvider;
}

namespace Corvane {

// Streams the music analysis' internal values to an external debug server over TCP ("audioDebugClient").
// Every message is: type (u8), total length (u64), payload; numbers little-endian, no padding.
// Senders never wait for a slow server: a message that the socket cannot take at once is dropped
// whole (the tail of a message it took in part is sent before anything else), and a broken
// connection ends the connection.
//
// It is the music-analyser debugger that the audio light synchroniser feeds in developer mode: each
// debugger report is sent as the message of the same meaning.
class AudioDebugClient : public QObject, public Audio::IMusicAnalyserDebugger {
    Q_OBJECT
    Q_PROPERTY(int serverConnectionState READ GetServerConnectionState NOTIFY ServerConnectionStateChanged)

public:
    enum State { NotConnected = 0, Connecting = 1, Connected = 2 };
    static constexpr uint16_t kServerPort = 9955;
    using ChannelRecord = std::array<float, 3>;
    // The length in milliseconds of 1024 frames of the current capture; none without a capturer.
    using BufferDurationSource = std::function<std::optional<double>()>;

    AudioDebugClient(const std::shared_ptr<Core::Config::ICoreConfigProvider>& configuration,
                     BufferDurationSource bufferDuration, QObject* parent = nullptr);
    ~AudioDebugClient() override;

    // The server's port (tests run their own server).
    void SetServerPort(uint16_t port) { mPort = port; }
    int GetServerConnectionState() const { return mState.load(); }

    Q_INVOKABLE void connect(QString ip);
    Q_INVOKABLE void disconnect();

    // The music analyser's and the audio light synchroniser's reports; any thread.
    void OnSettings(float minFF, float maxFF, float anchorPitch, double bufferDuration);
    void OnFilteredBuffers(const std::vector<const float*>& buffers, uint32_t samplesPerBuffer);
    void OnBandValues(const std::vector<float>& values, float gain);
    void OnInterpolationState(uint32_t count, const std::vector<int32_t>& first, const std::vector<int32_t>& second,
                              const std::vector<float>& firstValues, const std::vector<float>& secondValues,
                              float firstFactor, float secondFactor, double loopSeconds);
    void OnLevel(float peak, float level);
    void OnEvents(bool first, bool second, float firstThreshold, float secondThreshold) override;
    void OnChannelRecords(const std::vector<ChannelRecord>& first, const std::vector<ChannelRecord>& second);
    void OnBandFrequencies(const std::vector<float>& frequencies) override;

    // Audio::IMusicAnalyserDebugger, each the message of the same meaning above; any thread.
    void OnAnalyserSettings(float minFF, float maxFF, float anchorPitch, double bufferDurationMs) override;
    void OnBandSignals(const std::vector<std::unique_ptr<float[]>>& bands, std::uint32_t n) override;
    void OnBandLevels(const std::vector<float>& levels, float bassFactor) override;
    void OnChannelOutput(std::uint32_t channels, const std::vector<int>& currentMapping,
                         const std::vector<int>& targetMapping, const std::vector<float>& smoothedLevels,
                         const std::vector<float>& outputs, float peakFollower, float shuffleProgress,
                         double workSeconds) override;
    void OnPeakLevel(float rawPeak, float normalisedPeak) override;
    void OnColorRecords(const std::vector<std::array<float, 3>>& first,
                        const std::vector<std::array<float, 3>>& second) override;

signals:
    void ServerConnectionStateChanged();

private:
    class Message;

    void SetState(State state);
    void ConnectOnWorker(std::string address, float minFF, float maxFF, float anchorPitch, double bufferDuration);
    void Send(const Message& message);
    // Sends what the socket takes now; false when the connection is broken.
    bool Write(std::vector<uint8_t>& bytes);
    void Broken(std::unique_lock<std::mutex>& lock);
    void CloseSocket();
    void StopWorker();

    std::shared_ptr<Core::Config::ICoreConfigProvider> mConfiguration;
    BufferDurationSource mBufferDuration;
    uint16_t mPort = kServerPort;
    std::string mAddress;
    std::atomic<int> mState{NotConnected};
    std::atomic<bool> mCancelConnect{false};
    std::mutex mSendMutex;
    int mSocket = -1;               // guarded by mSendMutex
    std::vector<uint8_t> mPending;  // guarded by mSendMutex: the unsent tail of the last message
    std::thread mWorker;
};

}  // namespace Corvane
