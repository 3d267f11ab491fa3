#include "qirsdk/core/BridgeDiscovery.h"

#include "qirsdk/core/BridgeDiscoveryMethodFactory.h"
#include "qirsdk/ipscan/BridgeDiscoveryIpscan.h"
#include "qirsdk/mdns/BridgeDiscoveryMDNS.h"
#include "qirsdk/nupnp/BridgeDiscoveryNupnp.h"
#include "qirsdk/upnp/BridgeDiscoveryUpnp.h"
#include "support/log/Log.h"

namespace qirsdk {

namespace {

using support::log::Component;
using support::log::Level;
using support::log::Log;

void log_debug(const char* text) {
    Log::instance << Component::Core << Level::Debug << text << support::log::endl;
}

void log_warning(const char* text) {
    Log::instance << Component::Core << Level::Warning << text << support::log::endl;
}

}  // namespace

BridgeDiscovery::BridgeDiscovery() : _dispatcher(true) {}

BridgeDiscovery::~BridgeDiscovery() {
    log_debug("BridgeDiscovery: destructor");
    BridgeDiscovery::stop();
}

void BridgeDiscovery::search(Callback callback) {
    search(default_options(), std::move(callback));
}

void BridgeDiscovery::search(IBridgeDiscoveryCallback* callback) {
    search(default_options(), callback);
}

void BridgeDiscovery::search(Options options, IBridgeDiscoveryCallback* callback) {
    if (callback == nullptr) {
        log_warning("BridgeDiscovery: no callback defined ");
        return;
    }
    search(options, [callback](std::vector<std::shared_ptr<BridgeDiscoveryResult>> results, ReturnCode code) {
        callback->on_search_result(results, code);
    });
}

void BridgeDiscovery::search(Options options, Callback callback) {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (!callback) {
        log_warning("BridgeDiscovery: empty callback provided ");
        return;
    }
    if (is_searching()) {
        log_debug("BridgeDiscovery: trying to start a search while a search is already in progress");
        post(callback, {}, ReturnCode::BUSY);
        return;
    }
    auto methods = create_search_methods(options);
    if (methods.empty()) {
        log_debug("BridgeDiscovery: no discovery methods provided");
        post(callback, {}, ReturnCode::NO_DISCOVERY_METHODS);
        return;
    }
    log_debug("BridgeDiscovery: start searching");
    _job = support::create_job<BridgeDiscoveryTask>(methods);
    // The completion runs on the job's executor; it takes no lock, so stop and the destructor
    // may wait for the job while holding the mutex.
    _job->run([this, callback](BridgeDiscoveryTask* task) { post(callback, task->get_result(), ReturnCode::SUCCESS); });
    _callback = callback;
}

bool BridgeDiscovery::is_searching() {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _job && _job->state() == support::JobState::running;
}

void BridgeDiscovery::stop() {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    log_debug("BridgeDiscovery: stopping search");
    if (!_job || !_job->cancel()) {
        return;
    }
    const Callback stopped_callback = _callback;
    auto task = _job->get();
    post(stopped_callback, task ? task->get_result() : std::vector<std::shared_ptr<BridgeDiscoveryResult>>(),
         ReturnCode::STOPPED);
}

std::vector<std::unique_ptr<IBridgeDiscoveryMethod>> BridgeDiscovery::create_search_methods(Options options) {
    static constexpr Option run_order[] = {Option::MDNS, Option::IPSCAN, Option::UPNP, Option::NUPNP};
    std::vector<std::unique_ptr<IBridgeDiscoveryMethod>> methods;
    for (const Option option : run_order) {
        if (!(options & option)) {
            continue;
        }
        auto method = support::Factory<std::unique_ptr<IBridgeDiscoveryMethod>(Option)>::create(option);
        if (method) {
            methods.push_back(std::move(method));
        } else {
            Log::instance << Component::Core << Level::Debug << "BridgeDiscovery: nullptr provided as search method"
                          << static_cast<long long>(option) << support::log::endl;
        }
    }
    return methods;
}

void BridgeDiscovery::post(const Callback& callback, std::vector<std::shared_ptr<BridgeDiscoveryResult>> results,
                           ReturnCode code) {
    _dispatcher.post([callback, results = std::move(results), code] { callback(results, code); });
}

std::unique_ptr<IBridgeDiscoveryMethod> create_bridge_discovery_method(IBridgeDiscovery::Option option) {
    switch (option) {
    case IBridgeDiscovery::Option::MDNS:
        return std::make_unique<BridgeDiscoveryMDNS>();
    case IBridgeDiscovery::Option::IPSCAN:
        return std::make_unique<BridgeDiscoveryIpscan>();
    case IBridgeDiscovery::Option::UPNP:
        return std::make_unique<BridgeDiscoveryUpnp>();
    case IBridgeDiscovery::Option::NUPNP:
        return std::make_unique<BridgeDiscoveryNupnp>();
    }
    return nullptr;
}

}  // namespace qirsdk
