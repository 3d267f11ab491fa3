#include "BridgeSimProcess.h"

#include "ChildProcess.h"
#include "../files/ScratchFolder.h"

#include "support/http/HttpRequestTask.h"
#include "support/jobs/Job.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <set>
#include <sstream>

namespace corvane::test {

namespace {

// Waits up to `limit` for the child to end; false when it is still running then.
bool wait_for_exit(pid_t child, std::chrono::milliseconds limit) {
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    if (pidfd < 0) {
        return true;  // cannot wait with a limit: the caller reaps without one
    }
    pollfd exited{pidfd, POLLIN, 0};
    const bool ended = ::poll(&exited, 1, static_cast<int>(limit.count())) > 0;
    ::close(pidfd);
    return ended;
}

int reap(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return ChildProcess::exit_code_of(status);
}

}  // namespace

BridgeSimProcess::BridgeSimProcess(const std::string& binary, const std::string& pki_dir,
                                   std::vector<std::string> extra_args, Dtls dtls) {
    std::vector<std::string> argv = {binary,   "--https", "127.0.0.1:0", "--control", "127.0.0.1:0",
                                     "--dtls", dtls == Dtls::on ? "127.0.0.1:0" : "off", "--pki", pki_dir};
    argv.insert(argv.end(), extra_args.begin(), extra_args.end());
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        return;
    }
    pid = ChildProcess::spawn(argv, -1, pipe_fds[1]);
    ::close(pipe_fds[1]);
    if (pid < 0) {
        ::close(pipe_fds[0]);
        return;
    }
    reader = std::thread([this, fd = pipe_fds[0]] { drain(fd); });
    if (!wait_for_ready()) {
        return;
    }
    std::istringstream lines(output());
    std::string line;
    while (std::getline(lines, line)) {
        const auto at = line.find(" listening on ");
        const auto colon = line.rfind(':');
        if (at != std::string::npos && colon != std::string::npos) {
            ports[line.substr(0, at)] = std::atoi(line.c_str() + colon + 1);
        }
    }
}

BridgeSimProcess::~BridgeSimProcess() {
    if (pid > 0) {
        // Open keep-alive connections hold a stopping simulator for seconds; they are not needed.
        ::kill(pid, SIGTERM);
        if (!wait_for_exit(pid, std::chrono::milliseconds(300))) {
            ::kill(pid, SIGKILL);
        }
        reap(pid);
    }
    join_reader();
}

int BridgeSimProcess::stop() {
    if (pid <= 0) {
        return -1;
    }
    ::kill(pid, SIGTERM);
    const bool ended = wait_for_exit(pid, std::chrono::seconds(10));
    if (!ended) {
        ::kill(pid, SIGKILL);
    }
    const int code = reap(pid);
    pid = -1;
    join_reader();
    return ended ? code : -1;
}

void BridgeSimProcess::join_reader() {
    if (reader.joinable()) {
        reader.join();
    }
}

void BridgeSimProcess::drain(int fd) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (n <= 0) {
            output_ended = true;
            output_changed.notify_all();
            break;
        }
        collected.append(buffer, static_cast<size_t>(n));
        output_changed.notify_all();
    }
    ::close(fd);
}

bool BridgeSimProcess::wait_for_ready() {
    std::unique_lock<std::mutex> lock(mutex);
    return output_changed.wait_for(lock, std::chrono::seconds(15), [this] {
        return output_ended || collected.find("ready\n") != std::string::npos;
    }) && collected.find("ready\n") != std::string::npos;
}

std::string BridgeSimProcess::output() const {
    std::lock_guard<std::mutex> lock(mutex);
    return collected;
}

int BridgeSimProcess::port(const std::string& listener) const {
    const auto it = ports.find(listener);
    return it == ports.end() ? 0 : it->second;
}

ControlReply BridgeSimProcess::control(const std::string& method, const std::string& target,
                                       const std::string& body) const {
    ControlReply reply;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return reply;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port("control")));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return reply;
    }
    const std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                                "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                                "\r\n\r\n" + body;
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    pollfd waiting{fd, POLLIN, 0};
    while (::poll(&waiting, 1, 5000) > 0) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (answer.rfind("HTTP/1.", 0) == 0 && answer.size() > 12) {
        reply.status = std::atoi(answer.c_str() + 9);
    }
    const auto head_end = answer.find("\r\n\r\n");
    if (head_end != std::string::npos) {
        reply.body = answer.substr(head_end + 4);
    }
    return reply;
}

bool BridgeSimProcess::warm_up_https() const {
    support::HttpRequestTask::Options options;
    options.connect_timeout = 30;
    options.request_timeout = 30;
    options.ssl_verification_enabled = false;
    auto job = support::create_job<support::HttpRequestTask>(
        "https://127.0.0.1:" + std::to_string(port("https")) + "/api/config", &options);
    bool answered = false;
    job->run([&answered](support::HttpRequestTask* task) {
        answered = task->get_error() != nullptr && task->get_error()->get_code() == support::HttpRequestError::SUCCESS;
    });
    job->wait();
    return answered;
}

int BridgeSimProcess::run_command(const std::vector<std::string>& argv) {
    return ChildProcess::run(argv, "", std::chrono::minutes(2)).exit_code;
}

std::string BridgeSimProcess::make_pki(const std::string& source_dir, const std::string& root,
                                       const std::string& bridge_id) {
    std::string id = bridge_id;
    for (char& c : id) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // The build makes the certificates of the usual bridge id below `root`; tests only read them.
    const std::string built = root + "/sim-" + id;
    if (::access((built + "/.complete-" + id).c_str(), F_OK) == 0) {
        return built;
    }
    // Any other id gets its certificates in the process's own temporary folder.
    static std::mutex made_mutex;
    static std::set<std::string> made;
    const std::string dir = ScratchFolder::for_process() / ("testpki-sim-" + id);
    std::lock_guard<std::mutex> lock(made_mutex);
    if (made.insert(dir).second) {
        run_command({source_dir + "/tools/testpki/make-test-pki.sh", dir, id});
    }
    return dir;
}

}  // namespace corvane::test
