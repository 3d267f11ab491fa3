#pragma once

#include <rapidjson/document.h>

#include <memory>
#include <string>
#include <vector>

#include "common/sim/BridgeSimProcess.h"
#include "common/sim/ChildProcess.h"

namespace simtest {

using corvane::test::ChildProcess;
using corvane::test::CommandResult;

constexpr const char* kBridgeCn = "a1b2c3fffe123456";
constexpr const char* kUser = "testuser0123456789abcdefghijklmnopqrstuv";
constexpr const char* kClientKey = "00112233445566778899AABBCCDDEEFF";
constexpr const char* kOtherUser = "otherapp0123456789abcdefghijklmnopqrstu";

struct HttpResult {
  int curlExit = -1;  // 0: an answer came
  int status = 0;
  std::string headers;
  std::string body;

  // The value of a response header, matched without regard to case; "" when absent.
  std::string header(const std::string& name) const;
  rapidjson::Document json() const;
};

// The simulator under test: one qir-bridge-sim with every listener on loopback (DTLS included),
// reached with the system curl so that its behaviour is checked by a client of its own.
class SimUnderTest {
 public:
  // `fixtureName` is a file of tools/bridge-sim/fixtures ("" for none); `bridgeCn` is the
  // lower-case id of its bridge.
  explicit SimUnderTest(const std::string& fixtureName, std::vector<std::string> extraArgs = {},
                        std::string bridgeCn = kBridgeCn);

  bool started() const { return process_.started(); }
  int port(const std::string& listener) const { return process_.port(listener); }
  std::string startupOutput() const { return process_.output(); }
  // Stops with SIGTERM; returns the exit code.
  int stop() { return process_.stop(); }

  // HTTPS request to the bridge, verified against the test roots with the bridge's name.
  HttpResult https(const std::string& method, const std::string& target, const std::string& body = "",
                   const std::vector<std::string>& headers = {}, const std::vector<std::string>& extraCurl = {}) const;
  // A request to the control API; the answer has no headers.
  HttpResult control(const std::string& method, const std::string& target, const std::string& body = "") const;
  std::string httpsBase() const;
  std::vector<std::string> curlTlsArgs() const;

 private:
  std::string bridgeCn_;
  corvane::test::BridgeSimProcess process_;
};

HttpResult runCurl(std::vector<std::string> args, const std::string& input = "");

}  // namespace simtest
