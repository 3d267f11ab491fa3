#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/common/qt/EventLoop.h"

namespace Corvane::test {

// A loopback debug server: accepts one connection at a time and keeps every byte it receives.
class DebugStreamServer {
public:
    DebugStreamServer() {
        mListener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
        ::listen(mListener, 4);
        m_thread = std::thread([this] { Serve(); });
    }
    ~DebugStreamServer() {
        m_stop = true;
        m_thread.join();
        ::close(mListener);
    }

    uint16_t Port() const { return mPort; }
    std::vector<uint8_t> Bytes() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mBytes;
    }
    // Runs the event loop until at least `count` bytes have arrived.
    bool WaitForBytes(size_t count) {
        return TestQt::RunEventsUntil([&] { return Bytes().size() >= count; });
    }
    // The messages received so far, split by their stated lengths (a type byte, then the 64-bit
    // length of the whole message).
    std::vector<std::vector<uint8_t>> Messages() {
        const std::vector<uint8_t> bytes = Bytes();
        std::vector<std::vector<uint8_t>> messages;
        size_t offset = 0;
        while (offset + 9 <= bytes.size()) {
            uint64_t length = 0;
            std::memcpy(&length, bytes.data() + offset + 1, sizeof(length));
            if (length < 9 || offset + length > bytes.size()) {
                break;
            }
            messages.emplace_back(bytes.begin() + static_cast<long>(offset),
                                  bytes.begin() + static_cast<long>(offset + length));
            offset += length;
        }
        return messages;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mMutex);
        mBytes.clear();
    }
    // Closes the current connection from the server's side.
    void DropConnection() { m_drop = true; }
    // Stops reading (the connection's buffers fill up) or reads again.
    void Pause(bool paused) { m_paused = paused; }

private:
    void Serve() {
        int connection = -1;
        while (!m_stop) {
            if (connection < 0) {
                pollfd watch{mListener, POLLIN, 0};
                if (::poll(&watch, 1, 20) > 0) {
                    connection = ::accept(mListener, nullptr, nullptr);
                }
                continue;
            }
            if (m_drop.exchange(false)) {
                ::close(connection);
                connection = -1;
                continue;
            }
            pollfd watch{connection, POLLIN, 0};
            if (m_paused || ::poll(&watch, 1, 20) <= 0) {
                if (m_paused) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                continue;
            }
            uint8_t buffer[65536];
            const ssize_t received = ::recv(connection, buffer, sizeof(buffer), 0);
            if (received <= 0) {
                ::close(connection);
                connection = -1;
                continue;
            }
            std::lock_guard<std::mutex> lock(mMutex);
            mBytes.insert(mBytes.end(), buffer, buffer + received);
        }
        if (connection >= 0) {
            ::close(connection);
        }
    }

    int mListener = -1;
    uint16_t mPort = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_drop{false};
    std::atomic<bool> m_paused{false};
    std::mutex mMutex;
    std::vector<uint8_t> mBytes;
    std::thread m_thread;
};

// A value of type T at `offset` of a received message (host byte order, as the client writes it).
template <class T>
T ReadAt(const std::vector<uint8_t>& bytes, size_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

}  // namespace Corvane::test
