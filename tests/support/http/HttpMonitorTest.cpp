#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/http/HttpMonitor.h"
#include "support/http/HttpRequestError.h"
#include "support/http/HttpResponse.h"

using support::HttpMonitor;
using support::HttpRequestError;

namespace {

class ScriptedObserver : public support::HttpMonitorObserver {
public:
    explicit ScriptedObserver(std::vector<std::string>& journal, std::string name)
        : journal(journal), name(std::move(name)) {}

    void request_performed(const support::IHttpRequest&, int result) override {
        journal.push_back(name + " request " + std::to_string(result));
        if (on_call) {
            on_call();
        }
    }
    void response_received(const support::IHttpResponse& response, const HttpRequestError& error) override {
        journal.push_back(name + " response " + std::to_string(response.get_status_code()) + " " +
                          error.get_message());
        if (on_call) {
            on_call();
        }
    }

    std::vector<std::string>& journal;
    std::string name;
    std::function<void()> on_call;
};

class NullRequest : public support::IHttpRequest {
public:
    void cancel() override {}
    std::string get_header(const std::string&) const override { return {}; }
    std::string get_url() const override { return {}; }
    void set_url(const std::string&) override {}
    std::string get_method() const override { return {}; }
    std::string get_body() const override { return {}; }
    void set_flag(bool) override {}
    bool get_flag() const override { return false; }
};

size_t count_of(const std::vector<std::string>& journal, const std::string& line) {
    return static_cast<size_t>(std::count(journal.begin(), journal.end(), line));
}

}  // namespace

TEST(HttpMonitor, NotifiesEachObserverOnceWithResponseBeforeError) {
    std::vector<std::string> journal;
    ScriptedObserver observer(journal, "a");
    NullRequest request;
    HttpMonitor::notify_request_performed(request, 0);
    HttpMonitor::add_observer(&observer);
    HttpMonitor::add_observer(&observer);
    HttpMonitor::notify_request_performed(request, 3);
    HttpMonitor::notify_response_received(HttpRequestError("msg", HttpRequestError::SUCCESS),
                                          support::HttpResponse(201, ""));
    HttpMonitor::remove_observer(&observer);
    HttpMonitor::notify_request_performed(request, 4);
    EXPECT_EQ(journal, (std::vector<std::string>{"a request 3", "a response 201 msg"}));
}

TEST(HttpMonitor, ChangesDuringAPassReachOnlyLaterPasses) {
    std::vector<std::string> journal;
    ScriptedObserver first(journal, "first");
    ScriptedObserver second(journal, "second");
    ScriptedObserver added(journal, "added");
    NullRequest request;
    // Each observer removes the other and adds a third one; both still run in this pass.
    first.on_call = [&] {
        HttpMonitor::remove_observer(&second);
        HttpMonitor::add_observer(&added);
    };
    second.on_call = [&] {
        HttpMonitor::remove_observer(&first);
        HttpMonitor::add_observer(&added);
    };
    HttpMonitor::add_observer(&first);
    HttpMonitor::add_observer(&second);
    HttpMonitor::notify_request_performed(request, 1);
    EXPECT_EQ(count_of(journal, "first request 1"), 1u);
    EXPECT_EQ(count_of(journal, "second request 1"), 1u);
    EXPECT_EQ(count_of(journal, "added request 1"), 0u);

    journal.clear();
    HttpMonitor::notify_request_performed(request, 2);
    HttpMonitor::remove_observer(&added);
    HttpMonitor::remove_observer(&first);
    HttpMonitor::remove_observer(&second);
    EXPECT_EQ(journal, std::vector<std::string>{"added request 2"});
}

TEST(HttpMonitor, AThrowingObserverStopsThePassOnly) {
    std::vector<std::string> journal;
    ScriptedObserver thrower(journal, "thrower");
    thrower.on_call = [] { throw std::runtime_error("observer failed"); };
    NullRequest request;
    HttpMonitor::add_observer(&thrower);
    EXPECT_THROW(HttpMonitor::notify_request_performed(request, 1), std::runtime_error);
    thrower.on_call = nullptr;
    HttpMonitor::notify_request_performed(request, 2);
    HttpMonitor::remove_observer(&thrower);
    EXPECT_EQ(journal, (std::vector<std::string>{"thrower request 1", "thrower request 2"}));
}
