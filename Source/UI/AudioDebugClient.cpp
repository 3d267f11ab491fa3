#include "Source/UI/AudioDebugClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "Source/Config/CoreConfig.h"
#include "Source/Config/ICoreConfigProvider.h"
#include "Source/Platform/Log.h"

namespace Corvane {

static_assert(std::endian::native == std::endian::little, "the wire format is written in the machine's order");

namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(5);
constexpr int kConnectPollSliceMs = 50;

}  // namespace

// One message being written: the header is filled in when the payload is complete.
class AudioDebugClient::Message {
public:
    explicit Message(uint8_t type) : mBytes(9, 0) { mBytes[0] = type; }

    template <class T>
    Message& Add(const T& value) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
        mBytes.insert(mBytes.end(), bytes, bytes + sizeof(T));
        return *this;
    }
    Message& AddFloats(const float* values, size_t count) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(values);
        mBytes.insert(mBytes.end(), bytes, bytes + count * sizeof(float));
        return *this;
    }
    const std::vector<uint8_t>& Finish() {
        const uint64_t length = mBytes.size();
        std::memcpy(mBytes.data() + 1, &length, sizeof(length));
        return mBytes;
    }
    const std::vector<uint8_t>& Bytes() const { return mBytes; }

private:
    std::vector<uint8_t> mBytes;
};

AudioDebugClient::AudioDebugClient(const std::shared_ptr<Core::Config::ICoreConfigProvider>& configuration,
                                   BufferDurationSource bufferDuration, QObject* parent)
    : QObject(parent), mConfiguration(configuration), mBufferDuration(std::move(bufferDuration)) {}

AudioDebugClient::~AudioDebugClient() {
    StopWorker();
    CloseSocket();
}

void AudioDebugClient::SetState(State state) {
    mState.store(state);
    emit ServerConnectionStateChanged();
}

void AudioDebugClient::StopWorker() {
    if (mWorker.joinable()) {
        mCancelConnect.store(true);
        mWorker.join();
    }
    mCancelConnect.store(false);
}

void AudioDebugClient::CloseSocket() {
    std::lock_guard<std::mutex> lock(mSendMutex);
    mPending.clear();
    if (mSocket >= 0) {
        ::shutdown(mSocket, SHUT_RDWR);
        ::close(mSocket);
        mSocket = -1;
    }
}

void AudioDebugClient::connect(QString ip) {
    mAddress = ip.toStdString();
    SetState(Connecting);
    StopWorker();
    CloseSocket();

    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        Util::Log("AudioDebugClient: Unable to create socket\n");
        SetState(NotConnected);
        return;
    }
    const int on = 1;
    if (::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0) {
        Util::Log("AudioDebugClient: Unable to set socket option SO_REUSEADDR\n");
        ::close(descriptor);
        SetState(NotConnected);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mSendMutex);
        mSocket = descriptor;
    }

    float minFF = 0.0f;
    float maxFF = 0.0f;
    float anchorPitch = 0.0f;
    if (mConfiguration) {
        const auto& music = mConfiguration->GetCoreConfig().GetAppMode().GetMusic();
        minFF = static_cast<float>(music.GetMinFF());
        maxFF = static_cast<float>(music.GetMaxFF());
        anchorPitch = static_cast<float>(music.GetAnchorPitch());
    }
    // Without an audio capturer there is no duration to report; the server then reads 0.
    const double bufferDuration = mBufferDuration ? mBufferDuration().value_or(0.0) : 0.0;
    mWorker =
        std::thread(&AudioDebugClient::ConnectOnWorker, this, mAddress, minFF, maxFF, anchorPitch, bufferDuration);
}

void AudioDebugClient::ConnectOnWorker(std::string address, float minFF, float maxFF, float anchorPitch,
                                       double bufferDuration) {
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(mPort);
    if (::inet_pton(AF_INET, address.c_str(), &server.sin_addr) != 1) {
        Util::Log("AudioDebugClient: error calling inet_pton %d\n", errno);
        CloseSocket();
        SetState(NotConnected);
        return;
    }
    int descriptor = -1;
    {
        std::lock_guard<std::mutex> lock(mSendMutex);
        descriptor = mSocket;
    }
    // A non-blocking connect watched in short slices, so that disconnect never waits for the
    // system's connect time-out.
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    int error = 0;
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&server), sizeof(server)) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            error = ETIMEDOUT;
            const auto end = std::chrono::steady_clock::now() + kConnectTimeout;
            while (!mCancelConnect.load() && std::chrono::steady_clock::now() < end) {
                pollfd watch{descriptor, POLLOUT, 0};
                if (::poll(&watch, 1, kConnectPollSliceMs) > 0) {
                    socklen_t length = sizeof(error);
                    ::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length);
                    break;
                }
            }
            if (mCancelConnect.load()) {
                return;
            }
        }
    }
    if (error != 0) {
        Util::Log("AudioDebugClient: error unable to connect socket %d\n", error);
        CloseSocket();
        SetState(NotConnected);
        return;
    }
    mState.store(Connected);
    OnSettings(minFF, maxFF, anchorPitch, bufferDuration);
    emit ServerConnectionStateChanged();
}

void AudioDebugClient::disconnect() {
    mState.store(NotConnected);
    StopWorker();
    CloseSocket();
    emit ServerConnectionStateChanged();
}

void AudioDebugClient::Send(const Message& message) {
    std::unique_lock<std::mutex> lock(mSendMutex);
    if (mSocket < 0 || mState.load() != Connected) {
        return;
    }
    // The tail of a message that the socket took only in part goes first; while it cannot, new
    // messages are dropped whole. The stream therefore always carries whole messages, in order.
    if (!Write(mPending)) {
        return Broken(lock);
    }
    if (!mPending.empty()) {
        return;
    }
    mPending = message.Bytes();
    if (!Write(mPending)) {
        return Broken(lock);
    }
    if (mPending.size() == message.Bytes().size()) {
        mPending.clear();  // nothing went out: this message is dropped, the stream stays in step
    }
}

bool AudioDebugClient::Write(std::vector<uint8_t>& bytes) {
    if (bytes.empty()) {
        return true;
    }
    const ssize_t sent = ::send(mSocket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    bytes.erase(bytes.begin(), bytes.begin() + sent);
    return true;
}

void AudioDebugClient::Broken(std::unique_lock<std::mutex>& lock) {
    if (mSocket < 0) {
        return;
    }
    // The server is gone: no message may follow on this connection.
    ::shutdown(mSocket, SHUT_RDWR);
    ::close(mSocket);
    mSocket = -1;
    mPending.clear();
    lock.unlock();
    SetState(NotConnected);
}

void AudioDebugClient::OnSettings(float minFF, float maxFF, float anchorPitch, double bufferDuration) {
    if (mState.load() != Connected) {
        return;
    }
    Message message(0);
    message.Add(minFF).Add(maxFF).Add(anchorPitch).Add(bufferDuration).Finish();
    Send(message);
}

void AudioDebugClient::OnFilteredBuffers(const std::vector<const float*>& buffers, uint32_t samplesPerBuffer) {
    if (mState.load() != Connected) {
        return;
    }
    Message message(1);
    message.Add(static_cast<uint64_t>(buffers.size())).Add(samplesPerBuffer);
    for (const float* buffer : buffers) {
        message.AddFloats(buffer, samplesPerBuffer);
    }
    message.Finish();
    Send(message);
}

void AudioDebugClient::OnBandValues(const std::vector<float>& values, float gain) {
    if (mState.load() != Connected) {
        return;
    }
    Message message(2);
    message.Add(gain).Add(static_cast<uint64_t>(values.size())).AddFloats(values.data(), values.size()).Finish();
    Send(message);
}

void AudioDebugClient::OnInterpolationState(uint32_t count, const std::vector<int32_t>& first,
                                            const std::vector<int32_t>& second, const std::vector<float>& firstValues,
                                            const std::vector<float>& secondValues, float firstFactor,
                                            float secondFactor, double loopSeconds) {
    if (mState.load() != Connected) {
        return;
    }
    Message message(3);
    message.Add(firstFactor).Add(secondFactor).Add(loopSeconds).Add(count);
    // The stated count is written for both arrays; values the caller did not pass read as 0.
    for (const std::vector<int32_t>* values : {&first, &second}) {
        for (uint32_t i = 0; i < count; ++i) {
            message.Add(i < values->size() ? (*values)[i] : int32_t{0});
        }
    }
    message.Add(static_cast<uint64_t>(firstValues.size())).AddFloats(firstValues.data(), firstValues.size());
    message.Add(static_cast<uint64_t>(secondValues.size())).AddFloats(secondValues.data(), secondValues.size());
    message.Finish();
    Send(message);
}

void AudioDebugClient::OnLevel(float peak, float level) {
    if (mState.load() != Connected) {
        return;
    }
    Message message(4);
    message.Add(peak).Add(level).Finish();
    Send(message);
}

void AudioDebugClient::OnEvents(bool first, bool second, float firstThreshold, float secondThreshold) {
    if (mState.load() != Connected) {
        return;
    }
    Message message(5);
    message.Add(static_cast<uint8_t>(first ? 1 : 0)).Add(static_cast<uint8_t>(second ? 1 : 0));
    message.Add(firstThreshold).Add(secondThreshold).Finish();
    Send(message);
}

void AudioDebugClient::OnChannelRecords(const std::vector<ChannelRecord>& first,
                                        const std::vector<ChannelRecord>& second) {
    if (mState.load() != Connected) {
        return;
    }
    // The format states one count for both lists; only records that both lists hold are sent.
    const size_t count = std::min(first.size(), second.size());
    Message message(6);
    message.Add(static_cast<uint64_t>(count));
    for (const std::vector<ChannelRecord>* records : {&first, &second}) {
        for (size_t i = 0; i < count; ++i) {
            message.Add((*records)[i]);
        }
    }
    message.Finish();
    Send(message);
}

void AudioDebugClient::OnBandFrequencies(const std::vector<float>& frequencies) {
    if (mState.load() != Connected) {
        return;
    }
    Message message(7);
    message.Add(static_cast<uint64_t>(frequencies.size())).AddFloats(frequencies.data(), frequencies.size()).Finish();
    Send(message);
}

void AudioDebugClient::OnAnalyserSettings(float minFF, float maxFF, float anchorPitch, double bufferDurationMs) {
    OnSettings(minFF, maxFF, anchorPitch, bufferDurationMs);
}

void AudioDebugClient::OnBandSignals(const std::vector<std::unique_ptr<float[]>>& bands, std::uint32_t n) {
    if (mState.load() != Connected) {
        return;
    }
    // Reused per sending thread, so that a report allocates nothing once the band count is known.
    thread_local std::vector<const float*> buffers;
    buffers.clear();
    for (const auto& band : bands) {
        buffers.push_back(band.get());
    }
    OnFilteredBuffers(buffers, n);
}

void AudioDebugClient::OnBandLevels(const std::vector<float>& levels, float bassFactor) {
    OnBandValues(levels, bassFactor);
}

void AudioDebugClient::OnChannelOutput(std::uint32_t channels, const std::vector<int>& currentMapping,
                                       const std::vector<int>& targetMapping, const std::vector<float>& smoothedLevels,
                                       const std::vector<float>& outputs, float peakFollower, float shuffleProgress,
                                       double workSeconds) {
    OnInterpolationState(channels, currentMapping, targetMapping, smoothedLevels, outputs, peakFollower,
                         shuffleProgress, workSeconds);
}

void AudioDebugClient::OnPeakLevel(float rawPeak, float normalisedPeak) {
    OnLevel(rawPeak, normalisedPeak);
}

void AudioDebugClient::OnColorRecords(const std::vector<std::array<float, 3>>& first,
                                      const std::vector<std::array<float, 3>>& second) {
    OnChannelRecords(first, second);
}

}  // namespace Corvane
