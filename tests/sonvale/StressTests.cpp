// Concurrency: a ring written and read from two threads, and IO cycles running while property
// writes and client changes come from other threads. Run under the thread sanitizer too.
#include "AllocationCounter.h"
#include "SonvaleHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <set>

namespace SonvaleTest {
namespace {

TEST(SonvaleStress, RingReadsAreAlwaysOneContiguousRunOfWrittenData) {
    SonvaleHost host;
    const PlugInExports& ring = host.Exports();
    AudioRingBuffer buffer = {};
    constexpr uint32_t kWords = 1024;
    ring.ringInit(&buffer, kWords * 4);
    // Fill the ring once, so every word in it is a counter.
    std::vector<uint32_t> words(kWords);
    for (uint32_t i = 0; i < kWords; ++i) {
        words[i] = i + 1;
    }
    ring.ringWrite(&buffer, words.data(), kWords * 4);
    std::atomic<uint32_t> written{kWords};
    std::atomic<bool> writerDone{false};
    constexpr int kOperations = 60000;

    std::thread writer([&] {
        std::mt19937 random(1);
        std::vector<uint32_t> chunk(kWords);
        uint32_t next = kWords + 1;
        for (int i = 0; i < kOperations; ++i) {
            const uint32_t count = 1 + random() % 300;
            for (uint32_t j = 0; j < count; ++j) {
                chunk[j] = next++;
            }
            ring.ringWrite(&buffer, chunk.data(), count * 4);
            written.store(next - 1, std::memory_order_release);
        }
        writerDone = true;
    });

    std::mt19937 random(2);
    std::vector<uint32_t> chunk(kWords);
    uint64_t reads = 0, broken = 0, ahead = 0;
    while (!writerDone.load() || reads < kOperations / 4) {
        const uint32_t count = 1 + random() % 300;
        ring.ringRead(&buffer, chunk.data(), count * 4);
        const uint32_t newest = written.load(std::memory_order_acquire);
        for (uint32_t j = 1; j < count; ++j) {
            broken += chunk[j] != chunk[j - 1] + 1 ? 1 : 0;
        }
        // Everything read was written (the writer may have written more since the read).
        ahead += chunk[count - 1] > newest + 300 ? 1 : 0;
        ++reads;
    }
    writer.join();
    EXPECT_EQ(broken, 0u) << "a read returned bytes from more than one pass of the writer";
    EXPECT_EQ(ahead, 0u);
    ring.ringReset(&buffer);
}

TEST(SonvaleStress, IOCyclesDuringPropertyWritesAndClientChanges) {
    SonvaleHost host;
    constexpr uint32_t kFrames = 512;
    ASSERT_EQ(host.AddClient(1, 100, "org.example.a"), 0);
    ASSERT_EQ(host.AddClient(2, 200, "org.example.b"), 0);
    ASSERT_EQ(host.StartIO(1), 0);

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> cycles{0};
    std::set<float> appValues, mixValues;
    std::atomic<OSStatus> ioFailure{0};
    std::thread io([&] {
        const std::vector<float> a(kFrames * 2, 1.0f), b(kFrames * 2, 2.0f), mix(kFrames * 2, 3.0f);
        std::vector<float> app(kFrames * 2), mixed(kFrames * 2);
        IOCycle cycle;
        cycle.frameCount = kFrames;
        cycle.clientOutputs = {{1, a.data()}, {2, b.data()}};
        cycle.mix = mix.data();
        cycle.appInput = app.data();
        cycle.mixInput = mixed.data();
        while (!stop.load()) {
            const OSStatus status = host.RunCycle(cycle);
            if (status != 0) {
                ioFailure = status;
                return;
            }
            appValues.insert(app.begin(), app.end());
            mixValues.insert(mixed.begin(), mixed.end());
            cycles.fetch_add(1);
        }
    });

    // A bounded number of client changes: each one queues an announcement.
    std::thread clients([&] {
        for (uint32_t i = 0; i < 2000 && !stop.load(); ++i) {
            const uint32_t id = 100 + i % 50;
            host.AddClient(id, pid_t(id), i % 2 ? "org.example.a" : "org.example.c");
            host.ClientProcessIds();
            host.RemoveClient(id, pid_t(id), nullptr);
        }
    });

    const auto mute = SonvaleHost::Address(kAudioBooleanControlPropertyValue);
    const auto volume = SonvaleHost::Address(kAudioLevelControlPropertyScalarValue);
    const auto rate = SonvaleHost::Address(kAudioDevicePropertyNominalSampleRate);
    for (int i = 0; i < 2000; ++i) {
        EXPECT_EQ(host.SetCaptureFilter(i % 3 == 0 ? "org.example.a" : i % 3 == 1 ? "org.example.b" : ""), 0);
        EXPECT_EQ(host.Set<uint32_t>(kObjectOutputMasterMute, mute, i % 7 == 0), 0);
        EXPECT_EQ(host.Set<float>(kObjectOutputVolume1 + i % 8, volume, float(i % 10) / 10), 0);
        EXPECT_EQ(host.Set<uint32_t>(kObjectAppInputStream, SonvaleHost::Address(kAudioStreamPropertyIsActive), i % 2), 0);
        if (i % 50 == 0) {
            EXPECT_EQ(host.Set<double>(kObjectDevice, rate, i % 100 == 0 ? 48000.0 : 44100.0), 0);
        }
        host.Get<uint32_t>(kObjectDevice, SonvaleHost::Address(kAudioDevicePropertyDeviceIsRunning));
        // Keep each choice for a couple of cycles, so that every choice is heard at least once.
        const uint64_t seen = cycles.load();
        while (cycles.load() < seen + 2 && ioFailure.load() == 0) {
            std::this_thread::yield();
        }
    }
    stop = true;
    io.join();
    clients.join();
    EXPECT_EQ(ioFailure.load(), 0);
    EXPECT_EQ(host.StopIO(1), 0);
    // The application stream carried only silence or one of the two applications, never garbage.
    for (const float value : appValues) {
        EXPECT_TRUE(value == 0.0f || value == 1.0f || value == 2.0f) << value;
    }
    for (const float value : mixValues) {
        EXPECT_TRUE(value == 0.0f || value == 3.0f) << value;
    }
    EXPECT_TRUE(appValues.count(1.0f) && appValues.count(2.0f)) << "both applications were captured at some point";
}

TEST(SonvaleStress, IOCyclesAllocateNothing) {
    if (!AllocationCounter::Available()) {
        GTEST_SKIP() << "the sanitizer's allocator cannot be counted";
    }
    SonvaleHost host;
    ASSERT_EQ(host.AddClient(1, 100, "org.example.a"), 0);
    ASSERT_EQ(host.SetCaptureFilter("org.example.a"), 0);
    ASSERT_EQ(host.StartIO(1), 0);
    const std::vector<float> a(1024, 1.0f), mix(1024, 3.0f);
    std::vector<float> app(1024), mixed(1024);
    IOCycle cycle;
    cycle.clientOutputs = {{1, a.data()}};
    cycle.mix = mix.data();
    cycle.appInput = app.data();
    cycle.mixInput = mixed.data();
    ASSERT_EQ(host.RunCycle(cycle), 0);

    AllocationCounter counter;
    void* (*volatile allocate)(size_t) = &malloc;
    free(allocate(16));
    ASSERT_EQ(counter.Count(), 1u) << "the counter sees this thread's allocations";
    counter.Reset();
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(host.RunCycle(cycle), 0);
    }
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_EQ(app, a);
    EXPECT_EQ(host.StopIO(1), 0);
}

} // namespace
} // namespace SonvaleTest
