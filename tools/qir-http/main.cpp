// qir-http: one HTTP(S) request through the project's HTTP client, printed as outcome code,
// HTTP status and body.
//
// Usage: qir-http [options] <method> <url>
//   -d, --body <text>         request body (sent with POST and PUT)
//   -c, --cacert <file>       trust only the certificates in this PEM file
//   -n, --common-name <name>  the common name the server certificate must carry
//   -H, --header <name: value>  an extra request header (repeatable)
//   -t, --timeout <seconds>   time-out of the whole request (default 30)
//   -k, --insecure            do not verify the server certificate
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "support/http/HttpRequest.h"

namespace {

struct Arguments {
    std::string method;
    std::string url;
    std::string body;
    std::string certificate_file;
    std::string common_name;
    std::vector<std::pair<std::string, std::string>> headers;
    int timeout = 30;
    bool insecure = false;
};

const char* code_name(support::HttpRequestError::ErrorCode code) {
    static const char* const names[] = {"SUCCESS",           "UNDEFINED", "CANCELED",       "COULD_NOT_RESOLVE_HOST",
                                        "COULD_NOT_CONNECT", "TIMEOUT",   "EMPTY_RESPONSE", "SSL_ERROR"};
    const int index = static_cast<int>(code);
    return index >= 0 && index < 8 ? names[index] : "?";
}

void usage() {
    std::cerr << "usage: qir-http [-d body] [-c cacert.pem] [-n common-name] [-H 'Name: value'] [-t seconds] [-k]"
                 " <method> <url>\n";
}

bool parse(int argc, char** argv, Arguments& arguments) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        auto value = [&](std::string& target) {
            if (i + 1 >= argc) {
                return false;
            }
            target = argv[++i];
            return true;
        };
        std::string text;
        if (option == "-d" || option == "--body") {
            if (!value(arguments.body))
                return false;
        } else if (option == "-c" || option == "--cacert") {
            if (!value(arguments.certificate_file))
                return false;
        } else if (option == "-n" || option == "--common-name") {
            if (!value(arguments.common_name))
                return false;
        } else if (option == "-H" || option == "--header") {
            if (!value(text))
                return false;
            const size_t colon = text.find(':');
            if (colon == std::string::npos)
                return false;
            const size_t start = text.find_first_not_of(' ', colon + 1);
            arguments.headers.emplace_back(text.substr(0, colon),
                                           start == std::string::npos ? std::string() : text.substr(start));
        } else if (option == "-t" || option == "--timeout") {
            if (!value(text))
                return false;
            arguments.timeout = std::atoi(text.c_str());
        } else if (option == "-k" || option == "--insecure") {
            arguments.insecure = true;
        } else if (!option.empty() && option[0] == '-') {
            return false;
        } else {
            positional.push_back(option);
        }
    }
    if (positional.size() != 2) {
        return false;
    }
    arguments.method = positional[0];
    arguments.url = positional[1];
    return true;
}

bool read_file(const std::string& path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    content = text.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    if (!parse(argc, argv, arguments)) {
        usage();
        return 2;
    }
    std::string certificates;
    if (!arguments.certificate_file.empty() && !read_file(arguments.certificate_file, certificates)) {
        std::cerr << "qir-http: cannot read " << arguments.certificate_file << "\n";
        return 2;
    }

    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    support::HttpRequestError outcome;
    int status = 0;
    std::string body;
    {
        support::HttpRequest request(arguments.url, 10, 30, arguments.timeout, false, 0);
        for (const auto& [name, value] : arguments.headers) {
            request.set_header(name, value);
        }
        if (!certificates.empty()) {
            request.set_trusted_certificates({certificates});
        }
        request.set_expected_common_name(arguments.common_name);
        request.set_ssl_verification_enabled(!arguments.insecure);
        request.do_request(arguments.method, arguments.body, nullptr,
                           [&](const support::HttpRequestError& error, const support::IHttpResponse& response) {
                               std::lock_guard<std::mutex> lock(mutex);
                               if (error.get_message() == "request on going stream") {
                                   std::cout << response.get_body() << std::flush;
                                   return;
                               }
                               outcome = error;
                               status = response.get_status_code();
                               body = response.get_body();
                               done = true;
                               finished.notify_all();
                           });
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [&] { return done; });
    }
    std::cout << "outcome: " << static_cast<int>(outcome.get_code()) << " " << code_name(outcome.get_code()) << " ("
              << outcome.get_message() << ")\n"
              << "status: " << status << "\n"
              << body;
    if (!body.empty() && body.back() != '\n') {
        std::cout << '\n';
    }
    return outcome.get_code() == support::HttpRequestError::SUCCESS ? 0 : 1;
}
