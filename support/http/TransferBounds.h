#pragma once

#include <curl/curl.h>

#include <atomic>

namespace support {

// Ends the handle's transfer with CURLE_ABORTED_BY_CALLBACK once `*stop` is true: within about a
// second, also while it waits for a silent peer (a transfer of the easy interface runs its progress
// callback at least once a second). `stop` must outlive the transfer; the handle's progress
// callback is taken for this.
void abort_transfer_when(CURL* handle, const std::atomic<bool>* stop);

}  // namespace support
