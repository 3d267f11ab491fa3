#pragma once

#include <curl/curl.h>

#include <atomic>

namespace support {

// How long a transfer of the online services may move no byte, either way, before it ends as
// timed out: a peer that stops answering is given up within seconds, while a slow transfer that
// still moves goes on (up to its own time-out).
constexpr long default_stall_timeout = 10;

// Ends the handle's transfer with CURLE_OPERATION_TIMEDOUT once it has moved less than a byte a
// second for `seconds` (0: no bound).
void bound_stalled_transfer(CURL* handle, long seconds);

// Ends the handle's transfer with CURLE_ABORTED_BY_CALLBACK once `*stop` is true: within about a
// second, also while it waits for the peer, when its stall is bound (the speed check wakes it every
// second). `stop` must outlive the transfer; the handle's progress callback is taken for this.
void abort_transfer_when(CURL* handle, const std::atomic<bool>* stop);

}  // namespace support
