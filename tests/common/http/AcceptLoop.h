#pragma once

#include <functional>

namespace corvane::test {

// Takes the connections of a listening socket and hands each to `take` until `wake` becomes
// readable; the loop of the test peers' serving threads.
void accept_until_woken(int listener, int wake, const std::function<void(int connection)>& take);

}  // namespace corvane::test
