#include "Source/Light/Sync/MixerLock.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qir {
namespace {

// A mixer owner whose lock can be probed from the test.
class ProbeMixer {
public:
    void AcquireMixerLock() {
        mutex.lock();
        calls.push_back("acquire");
    }
    void ReleaseMixerLock() {
        calls.push_back("release");
        mutex.unlock();
    }
    bool IsFree() {
        if (!mutex.try_lock()) {
            return false;
        }
        mutex.unlock();
        return true;
    }

    std::mutex mutex;
    std::vector<std::string> calls;
};

TEST(MixerLock, HoldsTheMixerForItsScopeAndLetsGoOnEveryWayOut) {
    const auto mixer = std::make_shared<ProbeMixer>();
    {
        MixerLock lock(mixer);
        EXPECT_FALSE(mixer->IsFree());
    }
    EXPECT_TRUE(mixer->IsFree());

    EXPECT_THROW(
        {
            MixerLock lock(mixer);
            throw std::runtime_error("a failing write");
        },
        std::runtime_error);
    EXPECT_TRUE(mixer->IsFree());
    {
        MixerLock none(std::shared_ptr<ProbeMixer>{});  // before the light API has a stream
    }
    EXPECT_EQ(mixer->calls, (std::vector<std::string>{"acquire", "release", "acquire", "release"}));
}

}  // namespace
}  // namespace Qir
