// The byte ring as the plug-in exports it: positions and flags after each operation, overtaking,
// oversize requests, resynchronisation and the jump back to the most recent bytes.
#include "SonvaleHost.h"
#include "SystemLogCapture.h"

#include <gtest/gtest.h>

#include <numeric>
#include <syslog.h>

namespace SonvaleTest {
namespace {

class SonvaleRing : public ::testing::Test {
protected:
    void TearDown() override { host.Exports().ringReset(&ring); }

    void Init(uint32_t size) { host.Exports().ringInit(&ring, size); }
    void Write(const std::vector<uint8_t>& bytes) {
        host.Exports().ringWrite(&ring, bytes.data(), uint32_t(bytes.size()));
    }
    std::vector<uint8_t> Read(uint32_t count, uint8_t fill = 0xEE) {
        std::vector<uint8_t> bytes(count, fill);
        host.Exports().ringRead(&ring, bytes.data(), count);
        return bytes;
    }
    static std::vector<uint8_t> Run(uint8_t first, uint32_t count) {
        std::vector<uint8_t> bytes(count);
        std::iota(bytes.begin(), bytes.end(), first);
        return bytes;
    }

    SonvaleHost host;
    SystemLogCapture log;
    AudioRingBuffer ring = {};
};

TEST_F(SonvaleRing, InitClearAndResetSetPositionsAndFlags) {
    Init(16);
    ASSERT_NE(ring.buffer, nullptr);
    EXPECT_EQ(ring.size, 16u);
    EXPECT_EQ(ring.writePosition, 0u);
    EXPECT_EQ(ring.readPosition, 0u);
    EXPECT_EQ(ring.hasData, 0);
    EXPECT_EQ(ring.resync, 1);
    EXPECT_EQ(ring.full, 0);
    EXPECT_EQ(ring.lock, 0);

    Write(Run(1, 5));
    EXPECT_EQ(ring.writePosition, 5u);
    EXPECT_EQ(ring.hasData, 1);
    uint8_t* buffer = ring.buffer;
    host.Exports().ringClear(&ring);
    EXPECT_EQ(ring.buffer, buffer) << "clear keeps the buffer";
    EXPECT_EQ(ring.size, 16u);
    EXPECT_EQ(ring.writePosition, 0u);
    EXPECT_EQ(ring.hasData, 0);
    EXPECT_EQ(ring.resync, 1);

    host.Exports().ringReset(&ring);
    EXPECT_EQ(ring.buffer, nullptr);
    EXPECT_EQ(ring.size, 0u);
    EXPECT_EQ(ring.resync, 1);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SonvaleRing, FullWriteThenOvertake) {
    Init(8);
    Write(Run(1, 8));
    EXPECT_EQ(ring.writePosition, 0u);
    EXPECT_EQ(ring.readPosition, 0u);
    EXPECT_EQ(ring.full, 1);
    EXPECT_TRUE(log.Lines().empty());

    ring.readPosition = 0; // the reader has not moved
    Write(Run(20, 3));
    ASSERT_EQ(log.Lines(), (std::vector<std::string>{"Ring buffer write operation faster than reading 1"}));
    EXPECT_EQ(log.Priorities().at(0), LOG_ERR);
    EXPECT_EQ(ring.readPosition, 0u) << "moved to where the write began";
    EXPECT_EQ(ring.writePosition, 3u);
    EXPECT_EQ(ring.full, 0);
}

TEST_F(SonvaleRing, WrappingWriteThatPassesTheReaderPushesItAlong) {
    Init(8);
    Write(Run(1, 6));
    host.Exports().ringRead(&ring, nullptr, 0); // resync: the reader just behind the writer
    EXPECT_EQ(ring.readPosition, 6u);
    Write(Run(7, 3)); // at 6, 7, 0
    EXPECT_EQ(Read(3), Run(7, 3));
    EXPECT_EQ(ring.readPosition, 1u);
    Write(Run(10, 5)); // at 1..5: up to the end of what was read, not past the reader
    EXPECT_EQ(ring.writePosition, 6u);
    EXPECT_TRUE(log.Lines().empty()) << "writing behind the reader is not overtaking";

    Write(Run(20, 4)); // at 6, 7, then 0, 1: the wrapped part passes the reader at 1
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Ring buffer write operation faster than reading 2"}));
    EXPECT_EQ(ring.readPosition, 0u) << "moved to where the wrapped part began";
    EXPECT_EQ(ring.writePosition, 2u);
    EXPECT_EQ(ring.full, 0);
    EXPECT_EQ(Read(2), Run(22, 2));
}

TEST_F(SonvaleRing, OversizeRequestsAreLoggedAndChangeNothing) {
    Init(8);
    Write(Run(1, 3));
    const AudioRingBuffer before = ring;
    Write(Run(1, 9));
    EXPECT_EQ(ring.writePosition, before.writePosition);
    EXPECT_EQ(ring.readPosition, before.readPosition);
    EXPECT_EQ(ring.full, before.full);
    std::vector<uint8_t> untouched = Read(9, 0x55);
    EXPECT_EQ(untouched, std::vector<uint8_t>(9, 0x55));
    EXPECT_EQ(ring.resync, 1) << "the refused read did not resynchronise";
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Trying to write too much data in the audio ring buffer: 9 8",
                                                     "Trying to read too much data in the audio ring buffer: 9 8"}));
}

TEST_F(SonvaleRing, FirstReadReturnsTheBytesEndingAtTheWriter) {
    Init(8);
    EXPECT_EQ(Read(4), std::vector<uint8_t>(4, 0)) << "a fresh ring reads zeros";
    EXPECT_EQ(ring.readPosition, 0u) << "8 - 4, then advanced by 4 and wrapped";

    Write(Run(1, 6));
    host.Exports().ringClear(&ring);
    Write(Run(40, 3));
    EXPECT_EQ(Read(2), Run(41, 2)) << "after a clear: the last two bytes written";
}

TEST_F(SonvaleRing, ZeroByteReadOnlyResynchronises) {
    Init(8);
    Write(Run(1, 5));
    EXPECT_EQ(ring.resync, 1);
    host.Exports().ringRead(&ring, nullptr, 0);
    EXPECT_EQ(ring.resync, 0);
    EXPECT_EQ(ring.readPosition, 5u);
    host.Exports().ringRead(&ring, nullptr, 0);
    EXPECT_EQ(ring.readPosition, 5u);
}

TEST_F(SonvaleRing, ReaderThatCatchesUpJumpsBackToTheMostRecentBytes) {
    Init(16);
    Write(Run(1, 8));
    EXPECT_EQ(Read(4), Run(5, 4));
    EXPECT_EQ(Read(4), Run(5, 4)) << "the writer stopped: the same most recent bytes again";
    EXPECT_EQ(Read(3), Run(6, 3));
    Write(Run(9, 2));
    EXPECT_EQ(Read(2), Run(9, 2)) << "new bytes follow on";
    EXPECT_EQ(Read(2), Run(9, 2));
}

TEST_F(SonvaleRing, ReadAcrossTheEndNeverReturnsBytesOlderThanTheRing) {
    Init(8);
    Write(Run(1, 8)); // ring holds 1..8, writer at 0
    Write(Run(9, 6)); // ring: 9..14 at 0..5, 7 8 at 6..7, writer at 6
    host.Exports().ringRead(&ring, nullptr, 0);
    EXPECT_EQ(ring.readPosition, 6u);
    // The reader sits on the writer with nothing new: a 4-byte read would run 6,7,0,1 and hand back
    // 7 8 9 10, bytes from before the latest ones. It returns the latest four instead.
    EXPECT_EQ(Read(4), Run(11, 4));
    Write(Run(15, 3)); // 15..17 at 6,7,0
    EXPECT_EQ(Read(4), Run(14, 4)) << "only three new bytes: the read ends at the writer";
}

TEST_F(SonvaleRing, ReadOfFullRingStaysWithinTheRing) {
    Init(8);
    Write(Run(1, 4));
    host.Exports().ringRead(&ring, nullptr, 0);
    Write(Run(5, 8)); // the writer went once around: the ring holds 5..12, writer and reader at 4
    EXPECT_EQ(ring.full, 1);
    const std::vector<uint8_t> bytes = Read(6);
    // Whatever part it returns is six consecutive bytes written in the last round.
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        EXPECT_EQ(bytes[i], bytes[i - 1] + 1);
    }
    EXPECT_GE(bytes.front(), 5);
    EXPECT_LE(bytes.back(), 12);
    EXPECT_EQ(ring.full, 0);
}

} // namespace
} // namespace SonvaleTest
