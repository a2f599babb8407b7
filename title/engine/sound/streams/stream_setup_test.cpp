/*
 * Runs the channel functions against guest memory and checks the words they leave there. Calls
 * into the voice engine and the channel manager go to fakes that record their arguments and return
 * chosen values, so the tests can follow a handle from its creation to the channel that keeps it.
 * Many sizes and offsets are written as plain numbers, so a change to the layout constants shows
 * up as a failure.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/streams/stream_channel.h"
#include "title/engine/sound/voice_engine/engine_test_support.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"

namespace stream_setup_test {

namespace a = guest_addr;
// The engine's allocation slot is pointed at this address and the fake is registered on it, so the
// virtual call lands in the fake.
constexpr uint32_t kAlloc = 0x521040;
constexpr uint32_t kArena = 0x1000000;

uint32_t channel(uint32_t i) { return guest_data::StreamChannels + i * StreamChannel::kSize; }
uint32_t packet(uint32_t k) { return guest_data::StreamPackets + k * StreamPacket::kSize; }
// An entry is 8 bytes, with the id first and the read position at byte 4.
uint32_t entry(uint32_t i) { return guest_data::StreamResumeTable + 8 * i; }

class StreamSetupTest : public GuestTest {};

TEST_F(StreamSetupTest, InitResetsChannelsAndRequestsTheSetUp) {
  // Fills the words with nonzero values first, so that the zeros found later can only come from
  // Stream_Init.
  for (uint32_t i = 0; i < 7; ++i) {
    st32(channel(i) + StreamChannel::kState, 5);
    st32(channel(i) + StreamChannel::kRunning, 1);
    // Transfer slots are 40 bytes apart; bytes 24 and 32 are the two words the reset clears.
    st32(guest_data::StreamTransferSlots + 40 * i + 24, 9);
    st32(guest_data::StreamTransferSlots + 40 * i + 32, 9);
  }
  st32(guest_data::StreamReady, 1);
  EXPECT_EQ(call_std(Stream_Init), 0);
  for (uint32_t i = 0; i < 7; ++i) {
    EXPECT_EQ(ld32(channel(i) + StreamChannel::kState), 0u);
    EXPECT_EQ(ld32(channel(i) + StreamChannel::kRunning), 0u);
    EXPECT_EQ(ld32(channel(i) + StreamChannel::kIndex), i);
    EXPECT_EQ(ld32(guest_data::StreamTransferSlots + 40 * i + 24), 0u);
    EXPECT_EQ(ld32(guest_data::StreamTransferSlots + 40 * i + 32), 0u);
  }
  EXPECT_EQ(ld32(guest_data::StreamReady), 0u);
  EXPECT_EQ(ld32(guest_data::StreamStartState), 2u);
  EXPECT_EQ(ld32(guest_data::StreamSetupPending), 1u);
}

TEST_F(StreamSetupTest, SetupBuildsVoicesAndPacketBuffersOnce) {
  engine_testing::place_engine({{SoundVoiceEngine::kSlotAllocBlock, kAlloc}});
  // The callee removes its two 4-byte arguments, the size and the zero, hence 8.
  auto& alloc = fake(kAlloc, "AllocBlock").pops(8).returns(kArena);
  // Each voice gets a different handle, 0x700 to 0x706, so a handle stored in the wrong channel
  // would be noticed.
  uint32_t next_voice = 0x700;
  auto& create = fake(a::SoundChannelManager_CreateStreamChannel, "Create")
                     .does([&](GuestContext& g, const FakeCall&) { g.g_eax = next_voice++; });
  st32(guest_data::StreamSetupPending, 1);
  EXPECT_EQ(call_std(Stream_Setup), 0);
  ASSERT_EQ(alloc.count(), 1u);
  // This is 0x1100 bytes before the packets, 4 music packets of 0x20800 and 10 bank packets of
  // 0x10800: 4352 + 532480 + 675840.
  EXPECT_EQ(alloc.call(0).args[0], 1212672u);
  EXPECT_EQ(alloc.call(0).args[1], 0u);
  EXPECT_EQ(ld32(guest_data::StreamArena), kArena);
  EXPECT_EQ(ld32(guest_data::StreamHeaderBuffer), kArena + 0x800);
  EXPECT_EQ(ld32(guest_data::StreamSetupDone), 1u);
  EXPECT_EQ(ld32(guest_data::StreamSetupPending), 0u);
  ASSERT_EQ(create.count(), 7u);
  for (uint32_t i = 0; i < 7; ++i) {
    const FakeCall& k = create.call(i);
    bool music = i < 2;
    EXPECT_EQ(k.args[0], music ? 44100u : 22050u);
    EXPECT_EQ(k.args[1], music ? 2u : 1u);
    EXPECT_EQ(k.args[2], music ? 0x10000u : 0x8000u);
    EXPECT_EQ(k.args[3], music ? 0x45u : 2u);
    EXPECT_EQ(k.args[4], 0u);
    EXPECT_EQ(ld32(channel(i) + StreamChannel::kVoice), 0x700u + i);
  }
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(ld32(packet(k)), kArena + 0x1100 + 0x20800 * k);
  // Channel c owns packets 4c - 4 and 4c - 3, the lower one first.
  for (uint32_t ch = 2; ch < 7; ++ch) {
    // The bank buffers follow the music ones: 0x1100 + 4 * 0x20800 = 0x83100. Each channel takes
    // 0x21000, so channel 3 starts at 0xA4100.
    uint32_t at = kArena + 0x83100 + 2 * 0x10800 * (ch - 2);
    EXPECT_EQ(ld32(packet(4 * ch - 4)), at) << ch;
    EXPECT_EQ(ld32(packet(4 * ch - 3)), at + 0x10800) << ch;
  }
  // Packet 6 lies between channel 2's pair (4, 5) and channel 3's pair (8, 9), so no buffer is
  // written to it.
  EXPECT_EQ(ld32(packet(6)), 0u);
  // The last buffer ends at the end of the arena.
  EXPECT_EQ(ld32(packet(21)) + 0x10800, kArena + 1212672u);
  // The first call cleared the pending flag, so this one must not allocate again.
  EXPECT_EQ(call_std(Stream_Setup), 0);
  EXPECT_EQ(alloc.count(), 1u);
}

TEST_F(StreamSetupTest, ChannelOperations) {
  EXPECT_EQ(call_std(Stream_GetChannel, 3u), 0);
  EXPECT_EQ(c.g_eax, channel(3));
  st32(channel(4) + StreamChannel::kVoice, 0x777);
  call_std(Stream_GetVoice, 4u);
  EXPECT_EQ(c.g_eax, 0x777u);
  st32(channel(5) + StreamChannel::kVolume, 80);
  call_std(Stream_GetVolume, 5u);
  EXPECT_EQ(c.g_eax, 80u);
  struct Case { uint32_t state, finished; };
  // 0 is a free channel and 12 a stopped one. 11 shows that the test is for equality, not for a
  // range.
  for (Case k : {Case{0, 1}, Case{12, 1}, Case{3, 0}, Case{11, 0}}) {
    st32(channel(2) + StreamChannel::kState, k.state);
    call_std(StreamChannel_IsFinished, 2u);
    EXPECT_EQ(c.g_eax, k.finished) << k.state;
  }
  // Release: a playing channel only gets its auto-free flag; a stopped one is freed.
  st32(channel(2) + StreamChannel::kState, 3);
  st32(channel(2) + StreamChannel::kRunning, 1);
  call_std(Stream_Release, 2u);
  EXPECT_EQ(ld32(channel(2) + StreamChannel::kAutoFree), 1u);
  EXPECT_EQ(ld32(channel(2) + StreamChannel::kRunning), 1u);
  st32(channel(2) + StreamChannel::kState, 12);
  call_std(Stream_Release, 2u);
  EXPECT_EQ(ld32(channel(2) + StreamChannel::kState), 0u);
  EXPECT_EQ(ld32(channel(2) + StreamChannel::kRunning), 0u);
  call_std(Stream_OpenGate, 6u, 0x55u);
  EXPECT_EQ(ld32(channel(6) + StreamChannel::kStartGate), 1u);
  EXPECT_EQ(ld32(channel(6) + StreamChannel::kGateValue), 0x55u);
  // Busy count: channels 2..6 with a state.
  st32(channel(0) + StreamChannel::kState, 1);
  // Channel 2 was freed by the release above, so channel 5 is the only one in the counted range
  // with a state.
  st32(channel(5) + StreamChannel::kState, 4);
  call_std(Stream_CountBusyChannels);
  EXPECT_EQ(c.g_eax, 1u);  // channel 0 is not counted
  // A stopped channel is finished for StreamChannel_IsFinished but still busy for the count.
  st32(channel(6) + StreamChannel::kState, 12);
  call_std(Stream_CountBusyChannels);
  EXPECT_EQ(c.g_eax, 2u);
}

TEST_F(StreamSetupTest, PauseAndResumeTheVoice) {
  auto& clear = fake(a::SoundChannel_ClearPlaying, "Clear");
  auto& set = fake(a::SoundChannel_SetPlaying, "Set");
  uint32_t ch = channel(3);
  st32(ch + StreamChannel::kVoice, 0x900);
  call_std(Stream_PauseVoice, ch);  // not started: nothing
  EXPECT_EQ(clear.count(), 0u);
  st32(ch + StreamChannel::kVoiceStarted, 1);
  call_std(Stream_PauseVoice, ch);
  ASSERT_EQ(clear.count(), 1u);
  EXPECT_EQ(clear.call(0).args[0], 0x900u);
  EXPECT_EQ(ld32(ch + StreamChannel::kVoicePaused), 1u);
  call_std(Stream_ResumeVoice, ch);
  ASSERT_EQ(set.count(), 1u);
  EXPECT_EQ(set.call(0).args[0], 0x900u);
  EXPECT_EQ(ld32(ch + StreamChannel::kVoicePaused), 0u);
  // A held voice is left alone both ways.
  st8(ch + StreamChannel::kMusic, 1);
  // Neither function writes 7, so finding it afterwards shows that both left the flag alone.
  st32(ch + StreamChannel::kVoicePaused, 7);
  call_std(Stream_PauseVoice, ch);
  call_std(Stream_ResumeVoice, ch);
  // Still 1 from the earlier calls: the held voice added none.
  EXPECT_EQ(clear.count(), 1u);
  EXPECT_EQ(set.count(), 1u);
  EXPECT_EQ(ld32(ch + StreamChannel::kVoicePaused), 7u);
}

TEST_F(StreamSetupTest, ResumeTableNotesAndFindsTheNewest) {
  uint32_t ch = channel(0);
  st32(ch + StreamChannel::kStreamId, 11);
  call_std(Stream_NoteResume, ch);
  call_std(Stream_NoteResume, ch);  // the same stream: one entry
  // Entry 0 does not hold id 11, so the first call steps on to entry 1; the second finds 11 there
  // and stays.
  EXPECT_EQ(ld32(guest_data::StreamResumeIndex), 1u);
  EXPECT_EQ(ld32(entry(1)), 11u);
  // 40 distinct streams wrap to the oldest entry.
  st32(guest_data::StreamResumeIndex, 39);
  st32(ch + StreamChannel::kStreamId, 12);
  // Entry 39 holds another id, so the index goes to 40 and wraps to 0.
  call_std(Stream_NoteResume, ch);
  EXPECT_EQ(ld32(guest_data::StreamResumeIndex), 0u);
  EXPECT_EQ(ld32(entry(0)), 12u);
  // Find: newest first, going back and wrapping.
  st32(entry(30), 12);
  st32(entry(30) + 4, 300);
  st32(entry(0) + 4, 100);
  // The search starts at entry 0, which matches at once, so the older match in entry 30 is not
  // reached.
  call_std(Stream_FindResume, ch);
  EXPECT_EQ(ld32(ch + StreamChannel::kReadPosition), 100u);
  // From 35 the search goes down and meets entry 30 before it could wrap round to entry 0.
  st32(guest_data::StreamResumeIndex, 35);
  call_std(Stream_FindResume, ch);
  EXPECT_EQ(ld32(ch + StreamChannel::kReadPosition), 300u);
  // No entry holds 99, so the search goes once round the table and the position keeps its last
  // value.
  st32(ch + StreamChannel::kStreamId, 99);
  call_std(Stream_FindResume, ch);
  EXPECT_EQ(ld32(ch + StreamChannel::kReadPosition), 300u);
}

}  // namespace stream_setup_test
