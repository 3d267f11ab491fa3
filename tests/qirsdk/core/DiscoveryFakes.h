#pragma once

#include "qirsdk/core/BridgeDiscoveryMethodBase.h"
#include "qirsdk/core/IBridgeDiscovery.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qirsdk::test {

using Results = std::vector<std::shared_ptr<BridgeDiscoveryResult>>;

inline std::shared_ptr<BridgeDiscoveryResult> bridge(const std::string& ip, const std::string& id) {
    return std::make_shared<BridgeDiscoveryResult>(id, ip, "1.60.0", "KWZ002", "", "", false);
}

inline std::string current_thread_name() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

// Holds a fake search open until the test releases it (or releases it at once when `automatic`).
class Gate {
public:
    explicit Gate(Results results = {}, bool automatic = false, std::function<void()> on_arm = {})
        : results(std::move(results)), automatic(automatic), on_arm(std::move(on_arm)) {}

    void arm(std::function<void()> done) {
        if (on_arm) {
            on_arm();
        }
        std::unique_lock<std::mutex> lock(mutex);
        if (automatic) {
            lock.unlock();
            done();
            return;
        }
        pending_done = std::move(done);
        changed.notify_all();
    }

    bool wait_armed(std::chrono::seconds limit = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [this] { return static_cast<bool>(pending_done); });
    }

    void release() {
        std::function<void()> done;
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = std::move(pending_done);
        }
        if (done) {
            done();
        }
    }

    void stopped() {
        std::lock_guard<std::mutex> lock(mutex);
        ++stop_calls;
    }

    int stop_count() {
        std::lock_guard<std::mutex> lock(mutex);
        return stop_calls;
    }

    const Results results;

private:
    const bool automatic;
    const std::function<void()> on_arm;
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> pending_done;
    int stop_calls = 0;
};

class GateTask : public support::JobTask {
public:
    explicit GateTask(std::shared_ptr<Gate> gate) : gate(std::move(gate)) {}

    void execute(std::function<void()> done) override { gate->arm(std::move(done)); }
    void stop() override { gate->stopped(); }
    const Results& get_result() const { return gate->results; }

private:
    std::shared_ptr<Gate> gate;
};

// A discovery method on the real method base whose task ends when its gate is released.
class GateMethod : public BridgeDiscoveryMethodBase<GateTask> {
public:
    GateMethod(std::shared_ptr<Gate> gate, BridgeDiscoveryClassType type = BridgeDiscoveryClassType::MDNS,
               bool refuse_start = false)
        : gate(std::move(gate)), type(type), refuse_start(refuse_start) {}

    BridgeDiscoveryClassType get_class_type() const override { return type; }

protected:
    bool method_search(const ResultsReady& results_ready) override {
        if (refuse_start) {
            return false;
        }
        job = support::create_job<GateTask>(gate);
        return job->run([results_ready](GateTask* task) { results_ready(task->get_result()); });
    }

private:
    std::shared_ptr<Gate> gate;
    BridgeDiscoveryClassType type;
    bool refuse_start;
};

// Collects deliveries; any thread may wait for a number of them.
template <typename Code>
class Deliveries {
public:
    struct Delivery {
        Results results;
        Code code;
        std::string thread_name;
    };

    void add(const Results& results, Code code) {
        std::lock_guard<std::mutex> lock(mutex);
        list.push_back({results, code, current_thread_name()});
        changed.notify_all();
    }

    bool wait_for(std::size_t count, std::chrono::seconds limit = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [&] { return list.size() >= count; });
    }

    std::vector<Delivery> snapshot() {
        std::lock_guard<std::mutex> lock(mutex);
        return list;
    }

    std::size_t size() {
        std::lock_guard<std::mutex> lock(mutex);
        return list.size();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Delivery> list;
};

class RecordingCallback : public IBridgeDiscoveryCallback {
public:
    void on_search_result(const Results& results, BridgeDiscoveryReturnCode code) override {
        deliveries.add(results, code);
    }
    Deliveries<BridgeDiscoveryReturnCode> deliveries;
};

}  // namespace qirsdk::test

namespace qirsdk::test {

// Returns once everything posted to the process-wide dispatcher before the call has run: every
// dispatcher shares its one queue, which runs in posting order.
inline void flush_dispatcher() {
    support::QueueDispatcher marker(true);
    std::mutex mutex;
    std::condition_variable ran;
    bool done = false;
    marker.post([&] {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        ran.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    ran.wait(lock, [&] { return done; });
}

}  // namespace qirsdk::test
