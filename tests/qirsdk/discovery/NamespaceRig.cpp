#include "NamespaceRig.h"

#include "common/sim/BridgeSimProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace corvane::test {

namespace {

constexpr const char* child_marker = "CORVANE_NETNS_CHILD";
constexpr const char* cloud_url_variable = "CORVANE_NETNS_CLOUD_URL";
constexpr const char* cloud_root_variable = "CORVANE_NETNS_CLOUD_ROOT";
constexpr const char* simulator_pid_variable = "CORVANE_NETNS_SIM_PID";
constexpr const char* cloud_port = "8443";

std::string self_executable() {
    char path[PATH_MAX] = {0};
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

NamespaceRig::NamespaceRig() {
    start(nullptr);
}

NamespaceRig::NamespaceRig(const Cloud& cloud) {
    start(&cloud);
}

NamespaceRig::~NamespaceRig() {
    for (auto& peer : peers) {
        peer->stop(SIGTERM, std::chrono::seconds(5));
    }
    cloud_peer.stop(SIGTERM, std::chrono::seconds(5));
    stop_simulator();
    if (!folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

bool NamespaceRig::in_client_namespace() {
    return !environment(child_marker).empty();
}

std::string NamespaceRig::cloud_url() {
    return environment(cloud_url_variable);
}

std::string NamespaceRig::cloud_root_file() {
    return environment(cloud_root_variable);
}

int NamespaceRig::simulator_pid() {
    return std::atoi(environment(simulator_pid_variable).c_str());
}

void NamespaceRig::start(const Cloud* cloud) {
    ASSERT_TRUE(pair.ready()) << pair.error();
    ASSERT_TRUE(start_simulator());
    if (cloud == nullptr) {
        return;
    }
    ASSERT_TRUE(make_cloud_certificates());
    std::vector<std::string> argv = {std::string(CORVANE_BINARY_DIR) + "/bin/qir-nupnp-peer",
                                     "--listen",
                                     std::string(NetworkNamespacePair::bridge_ip) + ":" + cloud_port,
                                     "--cert",
                                     folder + "/cloud.pem",
                                     "--key",
                                     folder + "/cloud.key"};
    for (const auto& address : cloud->addresses) {
        argv.push_back("--bridge");
        argv.push_back(address);
    }
    argv.insert(argv.end(), cloud->peer_options.begin(), cloud->peer_options.end());
    ASSERT_TRUE(cloud_peer.start(pair.in_bridge(argv)));
    ASSERT_TRUE(cloud_peer.wait_for_output("ready", std::chrono::seconds(20))) << cloud_peer.output();
}

bool NamespaceRig::start_simulator() {
    const std::string pki = bridge_sim_pki("a1b2c3fffe123456");
    const std::string address = NetworkNamespacePair::bridge_ip;
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) {
        return false;
    }
    simulator_process = ChildProcess::spawn(
        pair.in_bridge({bridge_sim_binary(), "--https", address + ":443", "--control", "127.0.0.1:0", "--dtls", "off",
                        "--pki", pki, "--discovery", address}),
        -1, output[1]);
    ::close(output[1]);
    simulator_output = output[0];
    if (simulator_process < 0) {
        return false;
    }
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (seen.find("ready") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd readable{simulator_output, POLLIN, 0};
        if (::poll(&readable, 1, 200) <= 0) {
            continue;
        }
        char buffer[512];
        const ssize_t size = ::read(simulator_output, buffer, sizeof(buffer));
        if (size <= 0) {
            break;
        }
        seen.append(buffer, static_cast<std::size_t>(size));
    }
    EXPECT_NE(seen.find("mdns answering on " + address), std::string::npos) << seen;
    return seen.find("ready") != std::string::npos;
}

void NamespaceRig::stop_simulator() {
    if (simulator_process > 0) {
        ::kill(simulator_process, SIGTERM);
        int status = 0;
        ::waitpid(simulator_process, &status, 0);
        simulator_process = -1;
    }
    if (simulator_output >= 0) {
        ::close(simulator_output);
        simulator_output = -1;
    }
}

void NamespaceRig::add_bridge_address(const std::string& address) {
    const auto result = ChildProcess::run({"ip", "-n", pair.bridge(), "addr", "add", address + "/24", "dev", "eth0"});
    ASSERT_EQ(result.exit_code, 0) << result.output;
}

void NamespaceRig::start_peer_in_bridge(const std::vector<std::string>& argv) {
    start_peer(pair.in_bridge(argv));
}

void NamespaceRig::start_peer_in_client(const std::vector<std::string>& argv) {
    start_peer(pair.in_client(argv));
}

void NamespaceRig::start_peer(const std::vector<std::string>& argv) {
    peers.push_back(std::make_unique<ChildProcess>());
    ASSERT_TRUE(peers.back()->start(argv));
    ASSERT_TRUE(peers.back()->wait_for_output("ready", std::chrono::seconds(20))) << peers.back()->output();
}

std::string NamespaceRig::peer_certificate_file() {
    EXPECT_TRUE(make_cloud_certificates());
    return folder + "/cloud.pem";
}

std::string NamespaceRig::peer_key_file() {
    EXPECT_TRUE(make_cloud_certificates());
    return folder + "/cloud.key";
}

bool NamespaceRig::make_cloud_certificates() {
    if (!folder.empty()) {
        return true;
    }
    folder = std::filesystem::temp_directory_path() / ("corvane-cloud-" + pair.bridge());
    std::filesystem::create_directories(folder);
    const std::string subject_names = std::string("subjectAltName=IP:") + NetworkNamespacePair::bridge_ip;
    const std::vector<std::vector<std::string>> steps = {
        {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-days", "2",
         "-subj", "/CN=cloud-test-root", "-keyout", folder + "/root.key", "-out", folder + "/root.pem"},
        {"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-subj",
         "/CN=cloud-test", "-keyout", folder + "/cloud.key", "-out", folder + "/cloud.csr"},
        {"sh", "-c",
         "printf '%s\\n' '" + subject_names + "' > " + folder + "/ext.cnf && openssl x509 -req -in " + folder +
             "/cloud.csr -CA " + folder + "/root.pem -CAkey " + folder + "/root.key -CAcreateserial -days 2 -extfile " +
             folder + "/ext.cnf -out " + folder + "/cloud.pem"},
    };
    for (const auto& step : steps) {
        const auto result = ChildProcess::run(step);
        if (result.exit_code != 0) {
            ADD_FAILURE() << result.output;
            return false;
        }
    }
    return true;
}

std::vector<std::string> NamespaceRig::client_environment() const {
    std::vector<std::string> variables = {"env", std::string(child_marker) + "=1",
                                          std::string(simulator_pid_variable) + "=" + std::to_string(simulator_process)};
    if (!folder.empty()) {
        variables.push_back(std::string(cloud_url_variable) + "=https://" + NetworkNamespacePair::bridge_ip + ":" +
                            cloud_port + "/");
        variables.push_back(std::string(cloud_root_variable) + "=" + folder + "/root.pem");
    }
    return variables;
}

std::string NamespaceRig::run_test_in_client() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::vector<std::string> argv = client_environment();
    argv.push_back(self_executable());
    argv.push_back(std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name());
    const auto result = ChildProcess::run(pair.in_client(argv), "", std::chrono::seconds(100));
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("[  PASSED  ] 1 test"), std::string::npos) << result.output;
    return result.output;
}

CommandResult NamespaceRig::run_in_client(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
    std::vector<std::string> full = client_environment();
    full.insert(full.end(), argv.begin(), argv.end());
    return ChildProcess::run(pair.in_client(full), "", timeout);
}

}  // namespace corvane::test
