#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/http/HttpRequestError.h"
#include "support/http/HttpResponseCallback.h"
#include "support/http/IHttpResponse.h"
#include "common/files/ScratchFolder.h"
#include "common/log/LogSinkCapture.h"
#include "support/log/Log.h"

namespace corvane::test {

// Collects the callbacks of one or more transfers and lets a test wait for them.
class Deliveries {
public:
    struct Delivery {
        support::HttpRequestError error;
        std::shared_ptr<support::IHttpResponse> response;
        std::string body;
        bool is_final() const { return error.get_message() != "request on going stream"; }
    };

    support::HttpResponseCallback callback() {
        return [this](const support::HttpRequestError& error, const support::IHttpResponse& response) {
            std::shared_ptr<support::IHttpResponse> copy = response.clone();
            {
                std::lock_guard<std::mutex> lock(mutex);
                deliveries.push_back({error, copy, response.get_body()});
            }
            changed.notify_all();
        };
    }

    // Waits until `count` final callbacks have arrived; false on time-out.
    bool wait_finals(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return final_count_locked() >= count; });
    }

    // The first final delivery; waits for it.
    Delivery final_delivery() {
        wait_finals(1);
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& delivery : deliveries) {
            if (delivery.is_final()) {
                return delivery;
            }
        }
        return {support::HttpRequestError("no final callback", support::HttpRequestError::UNDEFINED), nullptr, ""};
    }

    std::vector<Delivery> all() {
        std::lock_guard<std::mutex> lock(mutex);
        return deliveries;
    }

    size_t final_count() {
        std::lock_guard<std::mutex> lock(mutex);
        return final_count_locked();
    }

private:
    size_t final_count_locked() const {
        size_t count = 0;
        for (const auto& delivery : deliveries) {
            count += delivery.is_final() ? 1 : 0;
        }
        return count;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Delivery> deliveries;
};

using LogCapture = corvane::test::LogSinkCapture;

// The test PKI for the common name bridge-a: the one the build made, or else one made once in the
// process's temporary folder.
inline std::string test_pki_dir() {
    static const std::string dir = [] {
        const std::string built = std::string(CORVANE_BINARY_DIR) + "/testpki-http";
        if (std::filesystem::exists(built + "/.complete-bridge-a")) {
            return built;
        }
        const std::string folder = corvane::test::ScratchFolder::for_process() / "testpki-http";
        const std::string command = "bash " + std::string(CORVANE_SOURCE_DIR) +
                                    "/tools/testpki/make-test-pki.sh " + folder + " bridge-a >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            return std::string();
        }
        return folder;
    }();
    return dir;
}

}  // namespace corvane::test
