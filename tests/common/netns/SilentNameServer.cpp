#include "SilentNameServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

namespace corvane::test {

namespace {

// The question's name of a DNS message (labels after the 12-byte header), dotted.
std::string QuestionName(const unsigned char* message, size_t size) {
    std::string name;
    for (size_t at = 12; at < size && message[at] != 0;) {
        const size_t length = message[at];
        if (length > 63 || at + 1 + length > size) break;
        if (!name.empty()) name += '.';
        name.append(reinterpret_cast<const char*>(message) + at + 1, length);
        at += 1 + length;
    }
    return name;
}

}  // namespace

SilentNameServer::SilentNameServer(const std::string& address) {
    fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(53);
    if (fd < 0 || inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
        if (fd >= 0) ::close(fd);
        fd = -1;
        return;
    }
    reader = std::thread([this] { Read(); });
}

SilentNameServer::~SilentNameServer() {
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    if (reader.joinable()) reader.join();
    if (fd >= 0) ::close(fd);
}

void SilentNameServer::Read() {
    unsigned char message[1500];
    for (;;) {
        const ssize_t size = ::recv(fd, message, sizeof message, 0);
        if (size <= 0) return;
        std::lock_guard<std::mutex> lock(mutex);
        questions.push_back({std::chrono::steady_clock::now(), QuestionName(message, static_cast<size_t>(size))});
    }
}

std::vector<SilentNameServer::Question> SilentNameServer::Questions() const {
    std::lock_guard<std::mutex> lock(mutex);
    return questions;
}

std::string SilentNameServer::SystemNameServer() {
    std::ifstream file("/etc/resolv.conf");
    std::string word;
    while (file >> word) {
        if (word == "nameserver" && file >> word && word.find(':') == std::string::npos) return word;
    }
    return {};
}

}  // namespace corvane::test
