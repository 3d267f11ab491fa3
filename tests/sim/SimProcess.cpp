#include "SimProcess.h"

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>
#include <sstream>

namespace simtest {

namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::string HttpResult::header(const std::string& name) const {
  std::istringstream lines(headers);
  std::string line;
  const std::string wanted = lower(name) + ":";
  while (std::getline(lines, line)) {
    if (lower(line).rfind(wanted, 0) != 0) continue;
    std::string value = line.substr(wanted.size());
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    return value;
  }
  return "";
}

rapidjson::Document HttpResult::json() const {
  rapidjson::Document document;
  document.Parse(body.c_str(), body.size());
  return document;
}

HttpResult runCurl(std::vector<std::string> args, const std::string& input) {
  static const std::string kMarker = "\n--status--";
  args.insert(args.begin(), {"curl", "-s", "-D", "-", "--max-time", "15", "-w", kMarker + "%{http_code}"});
  const CommandResult run = runCommand(args, input);
  HttpResult result;
  result.curlExit = run.exitCode;
  const size_t marker = run.output.rfind(kMarker);
  if (marker == std::string::npos) return result;
  result.status = std::atoi(run.output.c_str() + marker + kMarker.size());
  std::string text = run.output.substr(0, marker);
  // Interim answers (100 Continue) come first; the last header block is the answer.
  size_t split;
  while ((split = text.find("\r\n\r\n")) != std::string::npos) {
    result.headers = text.substr(0, split + 2);
    text.erase(0, split + 4);
    if (result.headers.rfind("HTTP/1.1 100", 0) != 0) break;
  }
  result.body = text;
  return result;
}

std::string SimProcess::binary() { return std::string(CORVANE_BINARY_DIR) + "/bin/qir-bridge-sim"; }

std::string SimProcess::fixture(const std::string& name) {
  return std::string(CORVANE_SOURCE_DIR) + "/tools/bridge-sim/fixtures/" + name;
}

std::string SimProcess::pkiDir(const std::string& bridgeCn) {
  static std::mutex mutex;
  static std::set<std::string> made;
  const std::string dir = std::string(CORVANE_BINARY_DIR) + "/testpki/sim-" + bridgeCn;
  std::lock_guard<std::mutex> lock(mutex);
  // The script keeps what an earlier run made, so this costs little after the first time.
  if (made.insert(bridgeCn).second)
    runCommand({std::string(CORVANE_SOURCE_DIR) + "/tools/testpki/make-test-pki.sh", dir, bridgeCn}, "",
               std::chrono::seconds(60));
  return dir;
}

SimProcess::SimProcess(const std::string& fixtureName, std::vector<std::string> extraArgs, std::string bridgeCn)
    : bridgeCn_(std::move(bridgeCn)) {
  std::vector<std::string> argv = {binary(), "--https", "127.0.0.1:0", "--control", "127.0.0.1:0",
                                   "--dtls", "127.0.0.1:0", "--pki", pkiDir(bridgeCn_)};
  if (!fixtureName.empty()) argv.insert(argv.end(), {"--fixture", fixture(fixtureName)});
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  if (!child_.start(argv) || !child_.waitForOutput("ready\n", std::chrono::seconds(15))) return;
  std::istringstream lines(child_.output());
  std::string line;
  while (std::getline(lines, line)) {
    const size_t at = line.find(" listening on ");
    const size_t colon = line.rfind(':');
    if (at != std::string::npos && colon != std::string::npos)
      ports_[line.substr(0, at)] = std::atoi(line.c_str() + colon + 1);
  }
}

SimProcess::~SimProcess() { stop(); }

int SimProcess::stop() {
  if (!child_.running()) return -1;
  return child_.stop(SIGTERM, std::chrono::seconds(10));
}

int SimProcess::port(const std::string& listener) const {
  const auto it = ports_.find(listener);
  return it == ports_.end() ? 0 : it->second;
}

std::string SimProcess::httpsBase() const { return "https://" + bridgeCn_ + ":" + std::to_string(port("https")); }

std::vector<std::string> SimProcess::curlTlsArgs() const {
  return {"--resolve", bridgeCn_ + ":" + std::to_string(port("https")) + ":127.0.0.1", "--cacert",
          pkiDir(bridgeCn_) + "/roots.pem"};
}

HttpResult SimProcess::https(const std::string& method, const std::string& target, const std::string& body,
                             const std::vector<std::string>& headers, const std::vector<std::string>& extraCurl) const {
  std::vector<std::string> args = curlTlsArgs();
  args.insert(args.end(), {"-X", method});
  // The body goes through stdin: a command-line argument cannot hold a large one.
  if (!body.empty() || method == "POST" || method == "PUT") args.insert(args.end(), {"--data-binary", "@-"});
  for (const auto& h : headers) args.insert(args.end(), {"-H", h});
  args.insert(args.end(), extraCurl.begin(), extraCurl.end());
  args.push_back(httpsBase() + target);
  return runCurl(args, body);
}

HttpResult SimProcess::control(const std::string& method, const std::string& target, const std::string& body) const {
  std::vector<std::string> args = {"-X", method};
  if (method == "POST" || method == "PUT") args.insert(args.end(), {"--data-binary", body});
  args.push_back("http://127.0.0.1:" + std::to_string(port("control")) + target);
  return runCurl(args);
}

}  // namespace simtest
