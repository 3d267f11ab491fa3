#include "qirsdk/upnp/BridgeDiscoveryUpnpTask.h"

#include "qirsdk/core/BridgeDiscoveryCheckIpArrayTask.h"
#include "qirsdk/core/BridgeDiscoveryConstants.h"
#include "qirsdk/core/BridgeDiscoveryMethodUtil.h"
#include "qirsdk/upnp/SsdpReplyMatcher.h"
#include "support/helpers/StringHelpers.h"
#include "support/log/Log.h"

#include <algorithm>

namespace qirsdk {

namespace {

using support::log::Component;
using support::log::Level;
using support::log::Log;

void log_debug(const std::string& text) {
    Log::instance << Component::Wrapper << Level::Debug << text << support::log::endl;
}

}  // namespace

BridgeDiscoveryUpnpTask::BridgeDiscoveryUpnpTask(std::chrono::milliseconds listening_time)
    : listening_time(listening_time),
      socket(initialize_socket()),
      own_queue(std::make_shared<support::OperationalQueue>()),
      own_executor(own_queue) {}

BridgeDiscoveryUpnpTask::~BridgeDiscoveryUpnpTask() {
    if (socket) {
        socket->close();
    }
    own_executor.shutdown();
}

std::unique_ptr<DatagramSocket> BridgeDiscoveryUpnpTask::initialize_socket() {
    log_debug("BridgeDiscoveryUpnp: initialize socket");
    log_debug("BridgeDiscoveryUpnp: get network interface");
    const auto chosen = BridgeDiscoveryMethodUtil::get_network_interface();
    std::unique_ptr<DatagramSocket> result;
    if (!chosen) {
        Log::instance << Component::Wrapper << Level::Error
                      << "BridgeDiscoveryUpnp: no valid network interface available" << support::log::endl;
    } else {
        log_debug("BridgeDiscoveryUpnp: binding to ip: " + chosen->get_ip());
        auto opened = std::make_unique<DatagramSocket>();
        // Bound to the interface's own address, so replies come back to it and the search goes
        // out on that interface only.
        const bool bound = opened->open(chosen->get_ip(), 0, true);
        if (bound) {
            opened->join_group(UPNP_MULTICAST_ADDRESS, chosen->get_ip());
        }
        log_debug("BridgeDiscoveryUpnp: initialize socket -> join group: " + UPNP_MULTICAST_ADDRESS);
        if (bound) {
            result = std::move(opened);
        }
    }
    log_debug("BridgeDiscoveryUpnp: socket initialized");
    return result;
}

void BridgeDiscoveryUpnpTask::execute(std::function<void()> done) {
    if (!socket) {
        done();
        return;
    }
    // Listening blocks, so it runs on a queue of its own and not on the job's.
    own_executor.execute([this, done] { search_and_listen(done); }, support::Executor::OperationType::Cancelable);
}

void BridgeDiscoveryUpnpTask::stop() {
    stopped.store(true);
    if (socket) {
        socket->close();
    }
}

void BridgeDiscoveryUpnpTask::search_and_listen(std::function<void()> done) {
    Log::instance << Component::Wrapper << Level::Debug
                  << "BridgeDiscoveryUpnp: sending discovery message -> ip: " << UPNP_MULTICAST_ADDRESS
                  << ",port: " << UPNP_PORT << support::log::endl;
    const long sent = socket->send_to(UPNP_SEARCH_MESSAGE, UPNP_MULTICAST_ADDRESS, UPNP_PORT);
    if (sent < 0) {
        Log::instance << Component::Wrapper << Level::Error
                      << "BridgeDiscoveryUpnp: callback called; sending failed, bytes:" << 0u << support::log::endl;
        done();
        return;
    }
    Log::instance << Component::Wrapper << Level::Debug
                  << "BridgeDiscoveryUpnp: callback called; sending ok, bytes:" << static_cast<unsigned>(sent)
                  << support::log::endl;

    // Listening lasts the whole window however many datagrams arrive; what is kept is bounded.
    const auto deadline = std::chrono::steady_clock::now() + listening_time;
    while (!stopped.load()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            log_debug("BridgeDiscoveryUpnp: timeout timer expired, so stop searching");
            break;
        }
        DatagramSocket::Datagram reply;
        const auto status = socket->receive(reply, max_reply_size, left);
        if (status == DatagramSocket::ReceiveStatus::received && !reply.data.empty()) {
            handle_reply(reply);
        }
    }
    socket->close();
    if (!stopped.load()) {
        verify(done);
    }
}

void BridgeDiscoveryUpnpTask::handle_reply(const DatagramSocket::Datagram& reply) {
    const std::string sender = DatagramSocket::address_text(reply.sender);
    // A device that already gave a candidate, or replies once the list is full, is not parsed
    // again: repeating itself must cost it nothing but the read.
    const bool known = std::any_of(candidates.begin(), candidates.end(),
                                   [&](const auto& candidate) { return candidate->get_ip() == sender; });
    if (known || candidates.size() >= max_candidates) {
        return;
    }
    Log::instance << Component::Network << Level::Debug << "BridgeDiscoveryUpnp: received response: " << reply.data
                  << ", bytes:" << static_cast<unsigned>(reply.data.size()) << support::log::endl;
    log_debug("BridgeDiscoveryUpnp: parse partial results " + reply.data);
    auto accepted = candidates_from_reply(reply.data, sender);
    if (!accepted.empty()) {
        // Every accepted candidate of a reply names the sender: one is enough.
        candidates.push_back(std::move(accepted.front()));
    }
}

void BridgeDiscoveryUpnpTask::verify(std::function<void()> done) {
    for (const auto& candidate : candidates) {
        log_debug(std::string("BridgeDiscovery: submitting IP check for: ") + candidate->get_unique_id() +
                  ", ip: " + candidate->get_ip());
    }
    auto check =
        create_job<BridgeDiscoveryCheckIpArrayTask>(candidates, BridgeDiscoveryCheckIpArrayTask::ResultCallback());
    check->run([this, done](BridgeDiscoveryCheckIpArrayTask* finished) {
        for (const auto& found : finished->get_result()) {
            results.push_back(std::make_shared<BridgeDiscoveryResult>(found.unique_id, found.ip, found.api_version,
                                                                      found.model_id, found.name, found.sw_version,
                                                                      found.factory_new));
        }
        done();
    });
}

BridgeDiscoveryUpnpTask::ParsedResponses BridgeDiscoveryUpnpTask::parse_responses(std::string text) {
    ParsedResponses parsed;
    std::size_t offset = 0;
    while (const auto match = SsdpReplyMatcher::find_rootdevice_reply(text, offset)) {
        const std::string unique_id = match->has_bridge_id ? support::to_upper(match->bridge_id)
                                                           : BridgeDiscoveryMethodUtil::bridge_id_from_mac(match->mac);
        parsed.results.push_back(
            std::make_shared<BridgeDiscoveryResult>(unique_id, match->host, match->api_version, "", "", "", false));
        offset = match->end;
    }
    while (const auto match = SsdpReplyMatcher::find_bridge_id_reply(text, offset)) {
        parsed.results.push_back(std::make_shared<BridgeDiscoveryResult>(match->bridge_id, match->host,
                                                                         match->api_version, "", "", "", false));
        offset = match->end;
    }
    parsed.rest = text.substr(offset);
    return parsed;
}

BridgeDiscoveryUpnpTask::Results BridgeDiscoveryUpnpTask::candidates_from_reply(const std::string& reply,
                                                                                const std::string& sender) {
    Results accepted;
    in_addr address{};
    for (auto& candidate : parse_responses(reply).results) {
        // The LOCATION host must be the replying device itself, as a plain IPv4 address: a reply
        // must not steer the verification request to another host or path.
        if (DatagramSocket::parse_ipv4(candidate->get_ip(), address) && candidate->get_ip() == sender) {
            accepted.push_back(std::move(candidate));
        } else {
            Log::instance << Component::Wrapper << Level::Warning
                          << "BridgeDiscoveryUpnp: reply location is not the sender's address, skipped: "
                          << candidate->get_ip() << support::log::endl;
        }
    }
    return accepted;
}

}  // namespace qirsdk
