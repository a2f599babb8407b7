/*
 * Checks how queued packets are copied into a voice's ring, one chunk for each service call, using
 * one prepared channel with two packets. Each test queues a transfer, runs the service and reads
 * the chunk's arguments from the feed fake, while the position fake says where the voice is
 * playing. The completion check is not faked, so a chunk that starts also completes within the
 * same call.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/streams/stream_channel.h"
#include "title/engine/sound/voice_engine/engine_test_support.h"
#include "title/symbols/engine_sound.h"

namespace stream_transfers_test {

namespace a = guest_addr;
namespace d = guest_data;
namespace s = StreamChannel;
namespace t = StreamTransferSlot;

constexpr uint32_t kVoice = 0x8800;
constexpr uint32_t kSource = 0x760000;

uint32_t channel(uint32_t i) { return d::StreamChannels + i * s::kSize; }
uint32_t slot(uint32_t i) { return d::StreamTransferSlots + i * t::kSize; }
uint32_t packet(uint32_t n) { return d::StreamPackets + n * StreamPacket::kSize; }

class StreamTransfersTest : public GuestTest {
 protected:
  // Channel 2 is mono with a ring of 0x8000 bytes and a chunk limit of 8192 (0x2000). The
  // descriptor index starts at -1, meaning that no packet has been transferred yet.
  void SetUp() override {
    GuestTest::SetUp();
    engine_testing::place_engine({});
    guest_fill32(d::StreamTransferSlots, 0, 7 * t::kSize / 4);
    guest_fill32(d::StreamChannels, 0, 7 * s::kSize / 4);
    ch_ = channel(2);
    st32(ch_ + s::kIndex, 2);
    st32(ch_ + s::kChannelCount, 1);
    st32(ch_ + s::kWrapLength, 0x8000);
    st32(ch_ + s::kMaxTransfer, 8192);
    st32(ch_ + s::kPackets, packet(4));
    st32(ch_ + s::kPackets + 4, packet(5));
    st32(ch_ + s::kPacketCount, 2);
    st32(ch_ + s::kDescriptorIndex, 0xFFFFFFFF);
    feed_ = &fake(a::SoundChannel_Feed, "Feed");
    position_ = &fake(a::SoundChannel_GetPosition, "Position").returns(0);
  }
  // The channel travels in ECX and the voice in EDX, so both registers must be set before the
  // call; only offset, source and size go on the stack.
  void queue(uint32_t offset, uint32_t bytes) {
    c.g_ecx = ch_;
    c.g_edx = kVoice;
    call_std(Stream_QueueTransfer, offset, kSource, bytes);
  }
  void service() { EXPECT_EQ(call_std(Stream_ServiceTransfers), 0); }
  std::vector<uint32_t> fed(size_t i) {
    const FakeCall& k = feed_->call(i);
    return std::vector<uint32_t>(k.args, k.args + 5);
  }
  uint32_t ch_ = 0;
  FakeGuestFunction *feed_ = nullptr, *position_ = nullptr;
};

// 20,000 bytes split into 8192, 8192 and 3616. The packet is handed back only after the third
// chunk, so after two calls the slot is still pending and the next-packet index has not moved.
TEST_F(StreamTransfersTest, APacketIsCopiedInChunksAndThenHandedBack) {
  st32(ch_ + s::kVoiceStarted, 1);
  position_->returns(0x7F00);  // clear of every chunk
  queue(0x100, 20000);
  service();
  service();
  EXPECT_EQ(ld32(slot(2) + t::kState), 9u);
  EXPECT_EQ(ld32(ch_ + s::kNextPacket), 0u);
  service();
  ASSERT_EQ(feed_->count(), 3u);
  EXPECT_EQ(fed(0), (std::vector<uint32_t>{kVoice, 0x100, kSource, 8192, 1}));
  EXPECT_EQ(fed(1), (std::vector<uint32_t>{kVoice, 0x100 + 8192, kSource + 8192, 8192, 1}));
  EXPECT_EQ(fed(2), (std::vector<uint32_t>{kVoice, 0x100 + 16384, kSource + 16384, 3616, 1}));
  EXPECT_EQ(ld32(slot(2) + t::kState), 0u);
  EXPECT_EQ(ld32(slot(2) + t::kInFlight), 0u);
  EXPECT_EQ(ld32(packet(4) + StreamPacket::kHoldsData), 1u);
  EXPECT_EQ(ld32(ch_ + s::kNextPacket), 1u);
  EXPECT_EQ(ld32(ch_ + s::kDescriptorIndex), 1u) << "-1 becomes 0, then 1";
  EXPECT_EQ(ld32(ch_ + s::kPrimed), 1u);
  EXPECT_EQ(ld32(ch_ + s::kTransferEnd), 0x100u + 20000);
  EXPECT_EQ(ld32(ch_ + s::kTransferSeen), 1u);
  service();
  EXPECT_EQ(feed_->count(), 3u) << "nothing pending";
}

TEST_F(StreamTransfersTest, ChunksStopAtTheWrapLengthAndWrapTheOffset) {
  st32(ch_ + s::kVoiceStarted, 1);
  position_->returns(0x5000);
  queue(0x9000, 0x3000);  // at the wrap length or beyond: reduced first
  service();
  EXPECT_EQ(fed(0)[1], 0x1000u);
  EXPECT_EQ(fed(0)[3], 0x2000u);
  // Replaces the first transfer, of which 0x1000 bytes were still to come. The new one has 0x1000
  // bytes up to the wrap length; then the ring offset drops by 0x8000 to -0x1000, which with
  // 0x1000 copied gives start 0.
  queue(0x7000, 0x3000);
  st32(ch_ + s::kPrimed, 0);
  service();
  service();
  EXPECT_EQ(fed(1)[1], 0x7000u);
  EXPECT_EQ(fed(1)[3], 0x1000u) << "up to the wrap length";
  EXPECT_EQ(fed(2)[1], 0u);
  EXPECT_EQ(fed(2)[3], 0x2000u);
}

// A deferred chunk stays pending and is tried again at the next service, so one queued transfer
// serves the first four positions. The end comparison is strict: a chunk ending at 0x2000 needs
// the voice at 0x2001 or later.
TEST_F(StreamTransfersTest, ThePlayPositionIsNeverCovered) {
  st32(ch_ + s::kVoiceStarted, 1);
  position_->returns(0x1800);
  queue(0x1000, 0x1000);  // 0x1000..0x2000 covers 0x1800: deferred
  service();
  EXPECT_EQ(feed_->count(), 0u);
  EXPECT_EQ(position_->call(0).args[0], kVoice);
  position_->returns(0xFFFFFFFE);  // unusable this time
  service();
  EXPECT_EQ(feed_->count(), 0u);
  position_->returns(0x2000);  // the chunk ends exactly at the position: not before it
  service();
  EXPECT_EQ(feed_->count(), 0u);
  position_->returns(0x2001);
  service();
  EXPECT_EQ(feed_->count(), 1u);
  queue(0x1000, 0x1000);
  position_->returns(0x800);
  service();
  EXPECT_EQ(feed_->count(), 2u) << "the position lies before the chunk";
}

TEST_F(StreamTransfersTest, APrimedStreamWhoseVoiceHasNotStartedWaits) {
  // 0x3000 bytes exceed the chunk limit of 0x2000, so a second chunk remains that has to wait for
  // the voice.
  queue(0, 0x3000);
  service();
  EXPECT_EQ(feed_->count(), 1u) << "the first chunk primes the stream";
  EXPECT_EQ(ld32(ch_ + s::kPrimed), 1u);
  service();
  EXPECT_EQ(feed_->count(), 1u);
  EXPECT_EQ(ld32(slot(2) + t::kState), 9u);
  EXPECT_EQ(position_->count(), 0u) << "the voice has not started";
}

TEST_F(StreamTransfersTest, TheDescriptorIndexRunsRoundFive) {
  std::vector<uint32_t> seen;
  for (int i = 0; i < 6; ++i) {
    // Without this reset the first completed transfer would leave the channel primed, and with the
    // voice not started every later chunk would be held back.
    st32(ch_ + s::kPrimed, 0);
    queue(0, 64);
    service();
    seen.push_back(ld32(ch_ + s::kDescriptorIndex));
  }
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3, 4, 0, 1}));
  EXPECT_EQ(ld32(ch_ + s::kNextPacket), 0u) << "two packets: 1, 0, 1, 0, 1, 0";
}

// A chunk of zero bytes skips the feed but is still marked in flight; copied and total are both 0,
// so completion hands the packet back instead of leaving the slot pending for good.
TEST_F(StreamTransfersTest, AnEmptyTransferStillCompletes) {
  queue(0, 0);
  service();
  EXPECT_EQ(feed_->count(), 0u);
  EXPECT_EQ(ld32(slot(2) + t::kState), 0u);
  EXPECT_EQ(ld32(packet(4) + StreamPacket::kHoldsData), 1u);
}

}  // namespace stream_transfers_test
