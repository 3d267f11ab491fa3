#include "UdpRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace corvane::test {

namespace {

sockaddr_in Loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

UdpRelay::UdpRelay(std::uint16_t listenPort, std::uint16_t targetPort)
{
    serviceSide = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in target = Loopback(targetPort);
    if (serviceSide < 0 || ::connect(serviceSide, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0 ||
        !BindClientSide(listenPort)) {
        return;
    }
    worker = std::thread([this] { Run(); });
}

bool UdpRelay::BindClientSide(std::uint16_t listenPort)
{
    std::lock_guard<std::mutex> lock(mutex);
    clientSide = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local = Loopback(listenPort);
    socklen_t length = sizeof(local);
    if (clientSide < 0 || ::bind(clientSide, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0 ||
        ::getsockname(clientSide, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        if (clientSide >= 0) {
            ::close(clientSide);
            clientSide = -1;
        }
        return false;
    }
    port = ntohs(local.sin_port);
    listening = true;
    return true;
}

bool UdpRelay::ReopenListeningPort()
{
    return !listening && BindClientSide(port);
}

std::optional<sockaddr_in> UdpRelay::ClientAddress() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return client;
}

UdpRelay::~UdpRelay()
{
    stopping = true;
    if (worker.joinable()) {
        worker.join();
    }
    CloseListeningPort();
    if (serviceSide >= 0) {
        ::close(serviceSide);
    }
}

void UdpRelay::CloseListeningPort()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (clientSide >= 0) {
        ::close(clientSide);
        clientSide = -1;
    }
    listening = false;
}

void UdpRelay::Run()
{
    std::vector<char> buffer(65536);
    while (!stopping) {
        int fromClient = -1;
        {
            std::lock_guard<std::mutex> lock(mutex);
            fromClient = clientSide;
        }
        pollfd sockets[2] = {{serviceSide, POLLIN, 0}, {fromClient, POLLIN, 0}};
        if (::poll(sockets, fromClient >= 0 ? 2 : 1, 50) <= 0) {
            continue;
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (fromClient >= 0 && fromClient == clientSide && (sockets[1].revents & POLLIN) != 0) {
            sockaddr_in sender{};
            socklen_t length = sizeof(sender);
            const ssize_t size = ::recvfrom(clientSide, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                            reinterpret_cast<sockaddr*>(&sender), &length);
            if (size >= 0) {
                client = sender;
                ::send(serviceSide, buffer.data(), static_cast<size_t>(size), 0);
                ++forwarded;
            }
        }
        if ((sockets[0].revents & POLLIN) != 0) {
            const ssize_t size = ::recv(serviceSide, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (size >= 0 && client && clientSide >= 0) {
                ::sendto(clientSide, buffer.data(), static_cast<size_t>(size), 0,
                         reinterpret_cast<const sockaddr*>(&*client), sizeof(*client));
            }
        }
    }
}

}  // namespace corvane::test
