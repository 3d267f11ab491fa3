#include "support/helpers/RandomString.h"

#include <mutex>
#include <random>

namespace support {

namespace {
constexpr char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::size_t alphabet_size = sizeof alphabet - 1;

struct RandomState {
    std::random_device device{"/dev/urandom"};
    std::mt19937 generator{device()};
    std::uniform_int_distribution<std::size_t> distribution{0, alphabet_size - 1};
    std::mutex mutex;  // the generator and distribution are not safe to share unguarded
};

// Made on first use; a failure to open or read the device propagates and is retried next call.
RandomState& random_state() {
    static RandomState state;
    return state;
}
}  // namespace

std::string random_string(std::size_t length) {
    RandomState& state = random_state();
    std::string text;
    text.reserve(length);
    std::lock_guard lock(state.mutex);
    for (std::size_t index = 0; index < length; ++index) {
        text.push_back(alphabet[state.distribution(state.generator)]);
    }
    return text;
}

}  // namespace support
