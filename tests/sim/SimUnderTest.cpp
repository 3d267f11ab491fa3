#include "SimUnderTest.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace simtest {

namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::vector<std::string> withFixture(const std::string& fixtureName, std::vector<std::string> args) {
  if (!fixtureName.empty()) args.insert(args.begin(), {"--fixture", corvane::test::bridge_sim_fixture(fixtureName)});
  return args;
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
  const CommandResult run = ChildProcess::run(args, input);
  HttpResult result;
  result.curlExit = run.exit_code;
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

SimUnderTest::SimUnderTest(const std::string& fixtureName, std::vector<std::string> extraArgs, std::string bridgeCn)
    : bridgeCn_(std::move(bridgeCn)),
      process_(corvane::test::bridge_sim_binary(), corvane::test::bridge_sim_pki(bridgeCn_),
               withFixture(fixtureName, std::move(extraArgs)), corvane::test::BridgeSimProcess::Dtls::on) {}

std::string SimUnderTest::httpsBase() const { return "https://" + bridgeCn_ + ":" + std::to_string(port("https")); }

std::vector<std::string> SimUnderTest::curlTlsArgs() const {
  return {"--resolve", bridgeCn_ + ":" + std::to_string(port("https")) + ":127.0.0.1", "--cacert",
          corvane::test::bridge_sim_pki(bridgeCn_) + "/roots.pem"};
}

HttpResult SimUnderTest::https(const std::string& method, const std::string& target, const std::string& body,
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

HttpResult SimUnderTest::control(const std::string& method, const std::string& target, const std::string& body) const {
  const corvane::test::ControlReply reply = process_.control(method, target, body);
  HttpResult result;
  result.curlExit = reply.status == 0 ? 1 : 0;
  result.status = reply.status;
  result.body = reply.body;
  return result;
}

}  // namespace simtest
