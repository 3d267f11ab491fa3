// qir-nupnp-peer: a cloud discovery service for tests. Answers GET / and GET /api/nupnp over
// HTTPS with a list of bridge addresses (or a body and status of the caller's choice).
//
//   qir-nupnp-peer --listen HOST:PORT --cert FILE --key FILE [--bridge IP]... [--body TEXT]
//                  [--status CODE]
//
// Prints "nupnp listening on HOST:PORT", then "ready", and serves until SIGTERM or SIGINT.

#include <httplib.h>

#include "tools/common/PrivateNetworkNamespace.h"

#include <arpa/inet.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

void usage(FILE* out) {
  std::fprintf(out,
               "Usage: qir-nupnp-peer --listen HOST:PORT --cert FILE --key FILE [--bridge IP]... [--body TEXT] "
               "[--status CODE]\n"
               "Serves GET / and GET /api/nupnp over HTTPS: by default a JSON array with one object per --bridge\n"
               "({\"id\":...,\"internalipaddress\":IP,\"port\":443}). HOST must be a loopback address, or any address\n"
               "inside a private network namespace. PORT 0 picks a free port.\n");
}

bool allowedHost(const std::string& host) {
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) != 1) return false;
  return (ntohl(address.s_addr) >> 24) == 127 || corvane::peer::insidePrivateNetworkNamespace();
}

}  // namespace

int main(int argc, char** argv) {
  std::string host;
  int port = -1;
  std::string cert, key, body;
  bool haveBody = false;
  int status = 200;
  std::vector<std::string> bridges;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      usage(stdout);
      return 0;
    }
    if (i + 1 >= argc) {
      usage(stderr);
      return 2;
    }
    const std::string value = argv[++i];
    if (option == "--listen") {
      const auto colon = value.rfind(':');
      if (colon == std::string::npos) {
        usage(stderr);
        return 2;
      }
      host = value.substr(0, colon);
      port = std::atoi(value.substr(colon + 1).c_str());
    } else if (option == "--cert") {
      cert = value;
    } else if (option == "--key") {
      key = value;
    } else if (option == "--bridge") {
      bridges.push_back(value);
    } else if (option == "--body") {
      body = value;
      haveBody = true;
    } else if (option == "--status") {
      status = std::atoi(value.c_str());
    } else {
      usage(stderr);
      return 2;
    }
  }
  if (host.empty() || port < 0 || port > 65535 || cert.empty() || key.empty() || !allowedHost(host)) {
    usage(stderr);
    return 2;
  }
  if (!haveBody) {
    body = "[";
    for (size_t i = 0; i < bridges.size(); ++i) {
      if (i > 0) body += ",";
      body += "{\"id\":\"bridge" + std::to_string(i) + "\",\"internalipaddress\":\"" + bridges[i] + "\",\"port\":443}";
    }
    body += "]";
  }

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  httplib::SSLServer server(cert.c_str(), key.c_str());
  if (!server.is_valid()) {
    std::fprintf(stderr, "qir-nupnp-peer: cannot use the certificate or key\n");
    return 1;
  }
  auto answer = [&](const httplib::Request&, httplib::Response& response) {
    response.status = status;
    response.set_content(body, "application/json");
  };
  server.Get("/", answer);
  server.Get("/api/nupnp", answer);
  const int bound = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
  if (bound <= 0) {
    std::fprintf(stderr, "qir-nupnp-peer: cannot listen on %s:%d\n", host.c_str(), port);
    return 1;
  }
  std::printf("nupnp listening on %s:%d\nready\n", host.c_str(), bound);
  std::fflush(stdout);
  std::thread serving([&] { server.listen_after_bind(); });
  int received = 0;
  sigwait(&signals, &received);
  server.stop();
  serving.join();
  return 0;
}
