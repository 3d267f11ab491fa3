#pragma once

#include <rapidjson/document.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace simtest {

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

// One running qir-bridge-sim on loopback, on ports it picks itself, stopped with SIGTERM when
// the object goes.
class SimProcess {
 public:
  static std::string binary();
  static std::string fixture(const std::string& name);
  // The test PKI for a bridge (lower-case id), made once per test run in the build tree.
  static std::string pkiDir(const std::string& bridgeCn = kBridgeCn);

  // `fixtureName` is a file of tools/bridge-sim/fixtures ("" for none); `bridgeCn` is the
  // lower-case id of its bridge.
  explicit SimProcess(const std::string& fixtureName, std::vector<std::string> extraArgs = {},
                      std::string bridgeCn = kBridgeCn);
  ~SimProcess();

  bool started() const { return !ports_.empty() && child_.running(); }
  int port(const std::string& listener) const;
  const std::string& startupOutput() const { return child_.output(); }
  // Stops with SIGTERM; returns the exit code.
  int stop();

  // HTTPS request to the bridge, verified against the test roots with the bridge's name.
  HttpResult https(const std::string& method, const std::string& target, const std::string& body = "",
                   const std::vector<std::string>& headers = {}, const std::vector<std::string>& extraCurl = {}) const;
  HttpResult control(const std::string& method, const std::string& target, const std::string& body = "") const;
  std::string httpsBase() const;
  std::vector<std::string> curlTlsArgs() const;

 private:
  std::string bridgeCn_;
  ChildProcess child_;
  std::map<std::string, int> ports_;
};

HttpResult runCurl(std::vector<std::string> args, const std::string& input = "");

}  // namespace simtest
