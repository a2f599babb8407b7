/*
 * Runs the channel operations on guest memory laid out by hand, with the engine's allocator and
 * the sound lock replaced by fakes that record their calls. A base fixture publishes the manager,
 * engine and mixer through the same global pointers that the tested code reads, and a derived one
 * adds a live channel with a small ring. The tests set fields by offset, call the guest function
 * and then read memory back. The number that call_this or call_std returns is compared with the
 * argument bytes the function pops, so a wrong stack cleanup fails as well. Areas are often filled
 * with 0xEE first, which makes an unwanted write and a missing one both visible.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/engine/sound/mixer/sound_mixer.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace channel_helpers_test {

namespace a = guest_addr;

constexpr uint32_t kManager = 0x600000;
constexpr uint32_t kEngine = 0x510000;
constexpr uint32_t kEngineTable = 0x511000;
constexpr uint32_t kMixer = 0x512000;
// These two stand for code addresses: they go into the engine's method table, and a call through
// the table lands on the fake registered there.
constexpr uint32_t kAllocBlock = 0x120000;
constexpr uint32_t kFreeBlock = 0x120100;
// A channel's float block is 32 KB, half of this spacing, so a guard word just past one block is
// not part of the next.
constexpr uint32_t kBlocks = 0x800000;  // blocks handed out by the engine fake, 64 KB apart
constexpr uint32_t kRing = 0x700000;
constexpr uint32_t kSource = 0x710000;

// Uses the same arithmetic as the allocator's own channel_at, so a returned EAX can be compared
// with it directly.
uint32_t channel(uint32_t i) {
  return kManager + SoundChannelManager::kChannels + i * SoundChannel::kSize;
}
// Index 0 is a valid address here although the allocator starts at 1, which lets tests check that
// slot 0 stays untouched.
uint32_t slot(uint32_t i) {
  return kManager + SoundChannelManager::kSampleSlots + i * SoundSampleSlot::kSize;
}

// Holds the smallest world the helpers need: three global object pointers, an engine method table,
// an output rate, an enabled manager, and fakes for allocation and locking. Tests replace a fake's
// action through the kept pointers when they need a failure or an extra check.
class ChannelHelpersTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The constructor, the slot allocator, the rate, the listener and the first forwarder find
    // their objects through these globals and not through an argument, so they must be set before
    // any of them is called.
    st32(guest_data::SoundVoiceEngineInstance, kEngine);
    st32(guest_data::SoundChannelManagerInstance, kManager);
    st32(guest_data::SoundMixerInstance, kMixer);
    st32(kMixer + SoundMixer::kOutputRate, 44100);
    put_object(kEngine, kEngineTable);
    st32(kEngineTable + 4 * SoundVoiceEngine::kSlotAllocBlock, kAllocBlock);
    st32(kEngineTable + 4 * SoundVoiceEngine::kSlotFreeBlock, kFreeBlock);
    // The allocator takes two stack arguments, the byte count and a 0, hence 8 bytes popped. Each
    // call hands out a new address, so two allocations in one test cannot share a block.
    alloc_ =
        &fake(kAllocBlock, "AllocBlock").pops(8).does([this](GuestContext& g, const FakeCall&) {
          g.g_eax = next_block_;
          next_block_ += 0x10000;
        });
    lock_ = &fake(a::SoundSystem_Lock, "Lock");
    unlock_ = &fake(a::SoundSystem_Unlock, "Unlock");
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatZero, {0.0f});
    // With this byte at 0 the slot allocator returns -1 and the sweep returns at once, so the
    // tests start from an enabled manager and switch it off themselves.
    st8(kManager + SoundChannelManager::kEnabled, 1);
  }
  // Reads through the locked getter and not straight from memory, so each use adds one Lock and
  // one Unlock to the call log.
  uint32_t state_of(uint32_t ch) {
    EXPECT_EQ(call_this(SoundChannel_GetStateLocked, ch), 0);
    return c.g_eax;
  }
  FakeGuestFunction* alloc_ = nullptr;
  FakeGuestFunction* lock_ = nullptr;
  FakeGuestFunction* unlock_ = nullptr;
  uint32_t next_block_ = kBlocks;
};

TEST_F(ChannelHelpersTest, StateWordIsReadAndWrittenInsideTheLock) {
  uint32_t ch = channel(3);
  // The check runs inside the fake, at the moment the lock is taken. A store made before the lock
  // would already show 5 here and fail, which looking at the final value could not reveal.
  auto& lock = fake(a::SoundSystem_Lock, "Lock").does([ch](GuestContext&, const FakeCall&) {
    EXPECT_EQ(ld32(ch + SoundChannel::kState), 0u) << "written only after the lock is taken";
  });
  EXPECT_EQ(call_this(SoundChannel_SetStateLocked, ch, 0x05u), 4);
  EXPECT_EQ(ld32(ch + SoundChannel::kState), 0x05u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Lock", "Unlock"}));
  // The recorded return address identifies the call site: site(1) of the setter, which is its own
  // address plus 1.
  EXPECT_EQ(lock.call(0).ret, a::SoundChannel_SetStateLocked + 1);
  // The state is now 5, so the check for 0 has to go before the getter takes the lock again.
  lock.does([](GuestContext&, const FakeCall&) {});
  clear_calls();
  EXPECT_EQ(state_of(ch), 0x05u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Lock", "Unlock"}));
}

TEST_F(ChannelHelpersTest, ConstructClearsTheChannelAndTakesItsOwnClearedBlock) {
  uint32_t ch = channel(0);
  // Starting from 0xEE separates a field the constructor clears from one it never touches; on
  // fresh zero memory both would look the same.
  guest_fill(ch, 0xEE, SoundChannel::kSize);
  // The 4 extra bytes are a guard word that must survive the clearing of the block.
  guest_fill(kBlocks, 0xEE, SoundChannel::kFloatBlockBytes + 4);
  put_floats(guest_data::SoundChannelDefaultFloat, {0.75f});
  EXPECT_EQ(call_this(SoundChannel_Construct, ch), 0);
  EXPECT_EQ(c.g_eax, ch);
  ASSERT_EQ(alloc_->count(), 1u);
  EXPECT_EQ(alloc_->call(0).ecx, kEngine);
  EXPECT_EQ(alloc_->call(0).args[0], SoundChannel::kFloatBlockBytes);
  EXPECT_EQ(alloc_->call(0).args[1], 0u);
  EXPECT_EQ(ld32(ch + SoundChannel::kFloatBlock), kBlocks);
  // Every byte of the record is 0 but the block pointer, the two defaults and the parts the
  // constructor leaves alone: the position and the 24 bytes after the unused gains.
  for (uint32_t off = 0; off < SoundChannel::kSize; ++off) {
    // These ranges must still hold 0xEE. A change that clears the whole record in one go would
    // fail here, as would one that moves a field without adjusting the ranges.
    bool kept = (off >= SoundChannel::kPosition && off < SoundChannel::kMinDistance) ||
                (off >= SoundChannel::kUnusedGains + 24 && off < SoundChannel::kSideCosine) ||
                (off >= SoundChannel::kUnusedByte + 2 && off < SoundChannel::kDataChannels) ||
                (off >= SoundChannel::kPositional + 1 && off < SoundChannel::kLevel);
    // Bytes with a value other than 0, the block pointer and the two defaults, are left out of the
    // byte loop and compared by value outside it.
    bool set = off >= SoundChannel::kFloatBlock && off < SoundChannel::kSource;
    set = set || off >= SoundChannel::kDefaultFloatA;
    if (kept) {
      EXPECT_EQ(ld8(ch + off), 0xEEu) << "offset " << off;
    } else if (!set) {
      EXPECT_EQ(ld8(ch + off), 0u) << "offset " << off;
    }
  }
  EXPECT_EQ(ldf32(ch + SoundChannel::kDefaultFloatA), 0.75f);
  EXPECT_EQ(ldf32(ch + SoundChannel::kDefaultFloatB), 0.75f);
  for (uint32_t off = 0; off < SoundChannel::kFloatBlockBytes; off += 4)
    ASSERT_EQ(ld32(kBlocks + off), 0u) << off;
  EXPECT_EQ(ld32(kBlocks + SoundChannel::kFloatBlockBytes), 0xEEEEEEEEu);
}

TEST_F(ChannelHelpersTest, ConstructWithNoBlockWritesNothingAtAddressZero) {
  alloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  // Address 0x40 lies within the first 32 KB, so clearing a block at address 0 would wipe this
  // marker. The channel must still be returned constructed, with a block pointer of 0.
  st32(0x40, 0xCAFEF00D);
  EXPECT_EQ(call_this(SoundChannel_Construct, channel(1)), 0);
  EXPECT_EQ(ld32(channel(1) + SoundChannel::kFloatBlock), 0u);
  EXPECT_EQ(ld32(0x40), 0xCAFEF00Du);
}

TEST_F(ChannelHelpersTest, AllocChannelSearchesRoundFromTheCursor) {
  struct Case {
    uint32_t cursor;
    std::vector<uint32_t> busy;
    uint32_t want;  // channel index, 32 = none
    uint32_t cursor_after;
  };
  std::vector<uint32_t> all;
  for (uint32_t i = 0; i < 32; ++i) all.push_back(i);
  // With the cursor at 30 and channels 30, 31 and 0 busy, the search tries 30, 31, then (31 + 1) %
  // 32 = 0, and finds 1 free; the cursor becomes 2. With all busy from 12 it comes back round to
  // 12, returns 0 and leaves the cursor there.
  const Case cases[] = {
      {0, {}, 0, 1},           {31, {}, 31, 0},   {5, {5, 6, 7}, 8, 9},
      {30, {30, 31, 0}, 1, 2}, {12, all, 32, 12},
  };
  for (const Case& k : cases) {
    // States left by the previous case would change the search, so all 32 channels are freed
    // first.
    for (uint32_t i = 0; i < 32; ++i) st32(channel(i) + SoundChannel::kState, 0);
    for (uint32_t i : k.busy) st32(channel(i) + SoundChannel::kState, SoundChannel::kStateActive);
    st32(kManager + SoundChannelManager::kCursor, k.cursor);
    EXPECT_EQ(call_this(SoundChannelManager_AllocChannel, kManager), 0);
    EXPECT_EQ(c.g_eax, k.want == 32 ? 0u : channel(k.want)) << "cursor " << k.cursor;
    EXPECT_EQ(ld32(kManager + SoundChannelManager::kCursor), k.cursor_after);
    // Searching must not alter a busy channel. The state is read without its offset, so this line
    // relies on it being the first word of the record.
    for (uint32_t i : k.busy) EXPECT_EQ(ld32(channel(i)), SoundChannel::kStateActive);
  }
  // The search reads one state per step and has two ways out; equal counts show that no path
  // leaves the lock held.
  EXPECT_EQ(lock_->count(), unlock_->count());
}

TEST_F(ChannelHelpersTest, AllocSlotFillsTheLowestFreeSlotFromOne) {
  // Leftovers from an earlier use must not leak into a new sample, so the slot is filled with 0xEE
  // and only its in-use word is made 0. The allocator clears the whole slot before it fills it.
  guest_fill(slot(1), 0xEE, SoundSampleSlot::kSize);
  st32(slot(1) + SoundSampleSlot::kInUse, 0);  // free, with stale fields
  // The rate 0x12345622 has a high half on purpose: the slot keeps 16 bits, so 0x5622 is stored
  // and the other half of that word must read 0.
  EXPECT_EQ(call_this(SoundChannelManager_AllocSlot, kManager, 0x900000u, 5000u, 0x12345622u, 2u,
                      1u, 40u, 0u),
            28);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(slot(0)), 0u) << "slot 0 is never handed out";
  uint32_t s = slot(1);
  EXPECT_EQ(ld32(s + SoundSampleSlot::kInUse), 1u);
  EXPECT_EQ(ld32(s + SoundSampleSlot::kLength), 5000u);
  EXPECT_EQ(ld32(s + SoundSampleSlot::kRate), 0x5622u) << "16 bits of the rate, the rest cleared";
  EXPECT_EQ(ld32(s + SoundSampleSlot::kChannelCount), 2u);
  EXPECT_EQ(ld32(s + SoundSampleSlot::kLoopStart), 40u);
  EXPECT_EQ(ld32(s + SoundSampleSlot::kData), 0x900000u);
  // One 32-bit read covers four bytes, the lowest being the looping flag, so the value 1 checks
  // the ownership flag and the two bytes after it at the same time.
  EXPECT_EQ(ld32(s + SoundSampleSlot::kLooping), 1u) << "looping 1, owns 0, two bytes cleared";
  EXPECT_EQ(alloc_->count(), 0u);
  // Slot 1 was claimed by the first call itself, so the next search has to pass over it and give
  // 2.
  EXPECT_EQ(call_this(SoundChannelManager_AllocSlot, kManager, 0u, 1u, 1u, 1u, 0u, 0u, 0u), 28);
  EXPECT_EQ(c.g_eax, 2u);
}

TEST_F(ChannelHelpersTest, AllocSlotWithItsOwnBlockTakesAClearedBlockOfLengthTimesChannels) {
  guest_fill(kBlocks, 0xEE, 0x300);
  // 0x100 samples times 2 channels asks for 0x200 bytes. The data pointer passed in, 0x900000, is
  // stored first and then replaced by the block from the engine.
  EXPECT_EQ(
      call_this(SoundChannelManager_AllocSlot, kManager, 0x900000u, 0x100u, 22050u, 2u, 1u, 0u, 1u),
      28);
  EXPECT_EQ(c.g_eax, 1u);
  ASSERT_EQ(alloc_->count(), 1u);
  EXPECT_EQ(alloc_->call(0).args[0], 0x200u);
  EXPECT_EQ(alloc_->call(0).args[1], 0u);
  EXPECT_EQ(ld32(slot(1) + SoundSampleSlot::kData), kBlocks);
  EXPECT_EQ(ld8(slot(1) + SoundSampleSlot::kOwnsBlock), 1u);
  for (uint32_t off = 0; off < 0x200; off += 4) ASSERT_EQ(ld32(kBlocks + off), 0u);
  EXPECT_EQ(ld32(kBlocks + 0x200), 0xEEEEEEEEu);

  // When the allocation fails the slot keeps its claim and its data pointer becomes 0, not the
  // 0x900000 passed in. A caller therefore cannot take a valid index as proof that there is a
  // block.
  alloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  EXPECT_EQ(
      call_this(SoundChannelManager_AllocSlot, kManager, 0x900000u, 0x100u, 1u, 1u, 1u, 0u, 1u),
      28);
  EXPECT_EQ(c.g_eax, 2u) << "the slot is still taken";
  EXPECT_EQ(ld32(slot(2) + SoundSampleSlot::kData), 0u);
  EXPECT_EQ(ld32(slot(2) + SoundSampleSlot::kInUse), 1u);
}

TEST_F(ChannelHelpersTest, AllocSlotRefusesWhenDisabledOrFull) {
  st8(kManager + SoundChannelManager::kEnabled, 0);
  // Ownership is requested here so that the allocation count can show that a refusal comes before
  // any block is taken.
  EXPECT_EQ(call_this(SoundChannelManager_AllocSlot, kManager, 1u, 1u, 1u, 1u, 0u, 0u, 1u), 28);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(slot(1)), 0u);
  EXPECT_EQ(alloc_->count(), 0u);
  st8(kManager + SoundChannelManager::kEnabled, 1);
  // Marks slots 1 and up as used by writing their first word, which is the in-use word. Slot 0
  // stays free, and the allocator must still answer -1 and not fall back to it.
  for (uint32_t i = 1; i < SoundChannelManager::kSampleSlotCount; ++i) st32(slot(i), 1);
  EXPECT_EQ(call_this(SoundChannelManager_AllocSlot, kManager, 1u, 1u, 1u, 1u, 0u, 0u, 1u), 28);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(slot(0)), 0u);
}

TEST_F(ChannelHelpersTest, SweepFreesFinishedAndAbandonedChannelsAndCountsTheRest) {
  st32(slot(1) + SoundSampleSlot::kInUse, 1);
  st32(slot(2) + SoundSampleSlot::kInUse, 1);
  st8(slot(2) + SoundSampleSlot::kOwnsBlock, 1);
  struct Case {
    uint32_t state, slot_index;
    uint8_t held;
    bool freed;
  };
  // Each case is one channel: state, slot, hold and whether the sweep must free it. 0x61 and 0x21
  // differ only in bit 0x40, the finished bit, which frees a channel regardless of hold or
  // ownership. Without it, a channel goes only if it is inactive, not held and its slot owns no
  // block; the last four cases break or meet these conditions one at a time.
  const Case cases[] = {
      {0x41, 1, 0, true},   // finished
      {0x61, 2, 1, true},   // finished wins over an owned block and a hold
      {0x05, 1, 0, false},  // active and playing
      {0x04, 1, 0, true},   // not active, not held, data not owned
      {0x04, 1, 1, false},  // held
      {0x04, 2, 0, false},  // a stream block: only when finished
      {0x21, 1, 0, false},  // stop requested, not yet finished
  };
  for (uint32_t i = 0; i < 32; ++i) st32(channel(i) + SoundChannel::kState, 0);
  uint32_t i = 0;
  for (const Case& k : cases) {
    st32(channel(i) + SoundChannel::kState, k.state);
    st32(channel(i) + SoundChannel::kSlot, slot(k.slot_index));
    st8(channel(i) + SoundChannel::kHeld, k.held);
    ++i;
  }
  // A stale count shows that the sweep starts again from 0 and does not add to the old value.
  // Three of the seven cases are freed, so 4 must remain; the other 25 channels have state 0 and
  // are skipped before their slot pointer, which is 0, is read.
  st32(kManager + SoundChannelManager::kActiveCount, 99);
  EXPECT_EQ(call_this(SoundChannelManager_SweepChannels, kManager), 0);
  i = 0;
  uint32_t live = 0;
  for (const Case& k : cases) {
    EXPECT_EQ(ld32(channel(i)), k.freed ? 0u : k.state) << "case " << i;
    live += k.freed ? 0 : 1;
    ++i;
  }
  EXPECT_EQ(ld32(kManager + SoundChannelManager::kActiveCount), live);
  EXPECT_EQ(lock_->count(), unlock_->count());

  // Switched off, the sweep returns before it resets the count, so both the finished channel and
  // the 99 stay as they are.
  st8(kManager + SoundChannelManager::kEnabled, 0);
  st32(kManager + SoundChannelManager::kActiveCount, 99);
  st32(channel(0), 0x41);
  EXPECT_EQ(call_this(SoundChannelManager_SweepChannels, kManager), 0);
  EXPECT_EQ(ld32(channel(0)), 0x41u) << "a disabled manager sweeps nothing";
  EXPECT_EQ(ld32(kManager + SoundChannelManager::kActiveCount), 99u);
}

// Adds one live channel with a 1024-byte ring. The state must not be 0, since a write into a free
// channel is dropped before the ring is mapped.
class RingTest : public ChannelHelpersTest {
 protected:
  void SetUp() override {
    ChannelHelpersTest::SetUp();
    ch_ = channel(4);
    st32(ch_ + SoundChannel::kState, SoundChannel::kStateActive);
    st32(ch_ + SoundChannel::kData, kRing);
    st32(ch_ + SoundChannel::kLength, 1024);
  }
  uint32_t ch_ = 0;
  static constexpr uint32_t kOut = 0x720000;  // four result words
};

TEST_F(RingTest, MapRingSplitsASpanThatWrapsAndKeepsOneThatFits) {
  guest_fill32(kOut, 0xEEEEEEEE, 4);
  // 900 + 200 = 1100 runs past 1024, so the first piece has 1024 - 900 = 124 bytes and the second,
  // from the start of the ring, 1100 - 1024 = 76.
  EXPECT_EQ(call_this(SoundChannel_MapRing, ch_, 900u, 200u, kOut, kOut + 4, kOut + 8, kOut + 12),
            24);
  EXPECT_EQ(ld32(kOut), kRing + 900);
  EXPECT_EQ(ld32(kOut + 4), 124u);
  EXPECT_EQ(ld32(kOut + 8), kRing);
  EXPECT_EQ(ld32(kOut + 12), 76u);

  guest_fill32(kOut, 0xEEEEEEEE, 4);
  // 824 + 200 is exactly 1024. The split is made only when the end lies beyond the size, so this
  // stays one piece with a second pointer of 0, and callers must test that pointer before they use
  // the second count.
  EXPECT_EQ(call_this(SoundChannel_MapRing, ch_, 824u, 200u, kOut, kOut + 4, kOut + 8, kOut + 12),
            24);
  EXPECT_EQ(ld32(kOut), kRing + 824);
  EXPECT_EQ(ld32(kOut + 4), 200u);
  EXPECT_EQ(ld32(kOut + 8), 0u);
  EXPECT_EQ(ld32(kOut + 12), 0xEEEEEEEEu) << "the second count is not written for one piece";

  guest_fill32(kOut, 0xEEEEEEEE, 4);
  // The same wrapping span with only the first count wanted: the other three results are passed as
  // 0 and must be skipped, not stored at address 0.
  EXPECT_EQ(call_this(SoundChannel_MapRing, ch_, 900u, 200u, 0u, kOut + 4, 0u, 0u), 24);
  EXPECT_EQ(ld32(kOut), 0xEEEEEEEEu);
  EXPECT_EQ(ld32(kOut + 4), 124u);
  EXPECT_EQ(ld32(kOut + 8), 0xEEEEEEEEu);
}

TEST_F(RingTest, WriteRingCopiesBothPiecesOfAWrappingSpan) {
  // The source holds 1 to 200, so each byte tells its own position and none equals the 0xEE fill.
  // The first 124 land at offset 900, and the wrapped piece must go on with 125 at offset 0.
  for (uint32_t i = 0; i < 200; ++i) st8(kSource + i, static_cast<uint8_t>(i + 1));
  guest_fill(kRing, 0xEE, 1028);
  EXPECT_EQ(call_this(SoundChannel_WriteRing, ch_, 900u, kSource, 200u), 12);
  for (uint32_t i = 0; i < 124; ++i) ASSERT_EQ(ld8(kRing + 900 + i), i + 1) << i;
  for (uint32_t i = 0; i < 76; ++i) ASSERT_EQ(ld8(kRing + i), 125 + i) << i;
  EXPECT_EQ(ld8(kRing + 76), 0xEEu);
  EXPECT_EQ(ld8(kRing + 1024), 0xEEu);
  // The write passes its mapping through four global words, not locals, so they still hold the
  // last split after the call. Two writes therefore share them.
  EXPECT_EQ(ld32(guest_data::RingMapFirstPointer), kRing + 900);
  EXPECT_EQ(ld32(guest_data::RingMapFirstBytes), 124u);
  EXPECT_EQ(ld32(guest_data::RingMapSecondPointer), kRing);
  EXPECT_EQ(ld32(guest_data::RingMapSecondBytes), 76u);
}

TEST_F(RingTest, WriteRingDoesNothingForNoChannelAFreeChannelOrNoSource) {
  guest_fill(kRing, 0xEE, 16);
  st8(kSource, 1);
  // A null channel is turned away before its state is read, which is why the lock count is still
  // 0. The next two calls do take the lock, then stop for the missing source and for the free
  // channel.
  EXPECT_EQ(call_this(SoundChannel_WriteRing, 0u, 0u, kSource, 16u), 12);
  EXPECT_EQ(lock_->count(), 0u);
  EXPECT_EQ(call_this(SoundChannel_WriteRing, ch_, 0u, 0u, 16u), 12);
  st32(ch_ + SoundChannel::kState, 0);
  EXPECT_EQ(call_this(SoundChannel_WriteRing, ch_, 0u, kSource, 16u), 12);
  EXPECT_EQ(ld8(kRing), 0xEEu);
  // The global is still 0, so none of the three calls got as far as mapping the ring.
  EXPECT_EQ(ld32(guest_data::RingMapFirstPointer), 0u);
}

TEST_F(RingTest, WriteRingCopiesNothingForASpanThatDoesNotFitTheRing) {
  guest_fill(kRing, 0xEE, 1024);
  guest_fill(kRing + 1024, 0x77, 4096);
  guest_fill(kSource, 1, 4096);
  // Offset 2000 lies past the ring, and the mapped first count 1024 - 2000 wraps to 0xFFFFFC30 as
  // an unsigned number. The second call starts at 0 but has 3000 bytes, so its wrapped piece would
  // be 1976 bytes long in a ring of 1024. Both are stopped by the size test between mapping and
  // copying.
  EXPECT_EQ(call_this(SoundChannel_WriteRing, ch_, 2000u, kSource, 16u), 12);
  EXPECT_EQ(call_this(SoundChannel_WriteRing, ch_, 0u, kSource, 3000u), 12);
  for (uint32_t off = 0; off < 1024; ++off) ASSERT_EQ(ld8(kRing + off), 0xEEu) << off;
  for (uint32_t off = 0; off < 4096; ++off) ASSERT_EQ(ld8(kRing + 1024 + off), 0x77u) << off;
}

TEST_F(ChannelHelpersTest, ApplyRateStoresTheRateAndTheTenBitStep) {
  struct Case {
    uint32_t data_rate, mix_rate, rate, step;
  };
  // The step is a x b shifted right by 10, where a = data rate x 1024 / mix rate and b = rate x
  // 1024 / data rate. Both divisions and the shift drop their fraction, so the last case gives
  // 1114 and a single combined division could give another result.
  const Case cases[] = {
      {22050, 44100, 22050, 512},  // a = 512, b = 1024
      {44100, 44100, 44100, 1024},
      {22050, 44100, 44100, 1024},  // a = 512, b = 2048
      {32000, 44100, 48000, 1114},  // a = 743, b = 1536: 743 x 1536 / 1024 = 1114.5
  };
  uint32_t ch = channel(2);
  st32(ch + SoundChannel::kState, SoundChannel::kStateActive);
  for (const Case& k : cases) {
    st32(kMixer + SoundMixer::kOutputRate, k.mix_rate);
    st32(ch + SoundChannel::kSampleRate, k.data_rate);
    EXPECT_EQ(call_this(SoundChannel_ApplyRate, ch, k.rate), 4);
    EXPECT_EQ(ld32(ch + SoundChannel::kPlaybackRate), k.rate);
    EXPECT_EQ(ld32(ch + SoundChannel::kStep), k.step) << k.data_rate << " at " << k.rate;
  }
  // The rates of the last case are still in place: a = 743, and b = 22050 x 1024 / 32000 = 705.6,
  // cut to 705. The fake returns 7, a value the real shift would not give, to prove that the step
  // is taken from the shift's result.
  auto& shift = fake(a::Crt_aullshr, "Shift").returns(7);
  EXPECT_EQ(call_this(SoundChannel_ApplyRate, ch, 22050u), 4);
  ASSERT_EQ(shift.count(), 1u);
  EXPECT_EQ(shift.call(0).ecx, 10u);
  EXPECT_EQ(shift.call(0).eax, 743u * 705u) << "a x b in EDX:EAX";
  EXPECT_EQ(ld32(ch + SoundChannel::kStep), 7u) << "the shift's result";
}

TEST_F(ChannelHelpersTest, AZeroRateGivesAStillStepInsteadOfADivideFault) {
  uint32_t ch = channel(2);
  st32(ch + SoundChannel::kState, SoundChannel::kStateActive);
  // The data rate divides in the second factor and the output rate in the first, so each half of
  // this test puts a 0 under one of the two divisions. The old step of 77 must be overwritten with
  // 0.
  st32(ch + SoundChannel::kSampleRate, 0);
  st32(ch + SoundChannel::kStep, 77);
  EXPECT_EQ(call_this(SoundChannel_ApplyRate, ch, 22050u), 4);
  EXPECT_EQ(ld32(ch + SoundChannel::kStep), 0u);
  st32(ch + SoundChannel::kSampleRate, 22050);
  st32(kMixer + SoundMixer::kOutputRate, 0);
  EXPECT_EQ(call_this(SoundChannel_ApplyRate, ch, 22050u), 4);
  EXPECT_EQ(ld32(ch + SoundChannel::kStep), 0u);
}

TEST_F(ChannelHelpersTest, RateAndModeLeaveAFreeChannelAlone) {
  // The channel's state is never set here, so it is 0 and counts as free; the stored rate and mode
  // must keep their old values.
  uint32_t ch = channel(2);
  st32(ch + SoundChannel::kPlaybackRate, 5);
  st32(ch + SoundChannel::kMode, 9);
  EXPECT_EQ(call_this(SoundChannel_ApplyRate, ch, 22050u), 4);
  EXPECT_EQ(call_this(SoundChannel_SetMode, ch, 2u), 4);
  EXPECT_EQ(ld32(ch + SoundChannel::kPlaybackRate), 5u);
  EXPECT_EQ(ld32(ch + SoundChannel::kMode), 9u);
  EXPECT_EQ(ld8(ch + SoundChannel::kPositional), 0u);
  // From here on taking the lock is itself a failure: both functions must return for a null
  // channel before they ask for its state.
  lock_->does([](GuestContext&, const FakeCall&) { ADD_FAILURE() << "no channel, no lock"; });
  EXPECT_EQ(call_this(SoundChannel_ApplyRate, 0u, 22050u), 4);
  EXPECT_EQ(call_this(SoundChannel_SetMode, 0u, 2u), 4);
}

TEST_F(ChannelHelpersTest, SetModeMarksModesOneTwoThreeAndFiveAsPositional) {
  uint32_t ch = channel(7);
  st32(ch + SoundChannel::kState, SoundChannel::kStateActive);
  for (uint32_t mode : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 69u, 70u}) {
    // 0xEE is neither answer, so the flag has to be written for every mode, the 0 as well as the
    // 1.
    st8(ch + SoundChannel::kPositional, 0xEE);
    EXPECT_EQ(call_this(SoundChannel_SetMode, ch, mode), 4);
    bool positional = mode == 1 || mode == 2 || mode == 3 || mode == 5;
    EXPECT_EQ(ld8(ch + SoundChannel::kPositional), positional ? 1u : 0u) << "mode " << mode;
    EXPECT_EQ(ld32(ch + SoundChannel::kMode), mode);
  }
}

TEST_F(ChannelHelpersTest, NormaliseScalesToUnitLengthOrClearsAShortVector) {
  constexpr uint32_t kV = 0x730000;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float in[3], out[3];
  };
  // (3, 4, 0) has length 5 and is scaled by 1/5. The last case works because the function asks
  // whether the length is not above 0: a comparison with NaN is false, so the vector is cleared.
  // Asking for length <= 0 would let NaN through.
  const Case cases[] = {
      {{3.0f, 4.0f, 0.0f}, {0.6f, 0.8f, 0.0f}},
      {{0.0f, 0.0f, -2.0f}, {0.0f, 0.0f, -1.0f}},
      {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
      {{nan, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}},
  };
  for (const Case& k : cases) {
    put_floats(kV, {k.in[0], k.in[1], k.in[2]});
    st32(kV + 12, 0xEEEEEEEE);
    EXPECT_EQ(call_std(Vector3_Normalize, kV), 4);
    // The expected value uses one reciprocal and then a product, as the function does. Dividing
    // each component by the length can round differently and fail the exact comparison. For the
    // zero and NaN vectors this factor is not used.
    float r = 1.0f / std::sqrt(k.in[0] * k.in[0] + k.in[1] * k.in[1] + k.in[2] * k.in[2]);
    for (int i = 0; i < 3; ++i) {
      if (k.out[i] == 0.0f) {
        EXPECT_EQ(floats_at(kV, 3)[i], 0.0f);
      } else {
        EXPECT_EQ(floats_at(kV, 3)[i], k.in[i] * r);
        EXPECT_NEAR(floats_at(kV, 3)[i], k.out[i], 1e-6f);
      }
    }
    EXPECT_EQ(ld32(kV + 12), 0xEEEEEEEEu);
  }
}

// The sum of squares and its root follow the precision control; the length is stored as a float.
// (-7.85, 4.65, 1.64), worked out with exact fractions: the sum kept as a double and its root
// rounded once to the float length, or every step rounded to 24 bits, give lengths one float apart.
TEST_F(ChannelHelpersTest, NormalizeBitForBitAtEachPrecision) {
  constexpr uint32_t kV = 0x730000;
  struct Case {
    uint32_t cw;
    uint32_t out[3];
  };
  // The control word sets the x87 precision: 0x037F is extended and 0x007F is 24 bits. The
  // expected words differ by one in the last place, which a tolerance would hide, so the results
  // are compared as raw bits.
  const Case cases[] = {
      {0x037F, {0xBF58C87F, 0x3F0069B8, 0x3E3528B0}},
      {0x007F, {0xBF58C880, 0x3F0069B9, 0x3E3528B1}},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kV, {-7.85f, 4.65f, 1.64f});
    EXPECT_EQ(call_std(Vector3_Normalize, kV), 4);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ld32(kV + 4 * i), k.out[i]) << k.cw << " " << i;
  }
}

TEST_F(ChannelHelpersTest, ZeroFillClearsWholeWordsThenTheOddBytes) {
  // The sizes cover no bytes, odd bytes only, one whole word, both kinds (7 is one word and 3
  // bytes) and words only. The destination is off by one on purpose, so the fill may not count on
  // alignment, and the bytes on either side must survive.
  for (uint32_t n : {0u, 3u, 4u, 7u, 64u}) {
    guest_fill(kSource, 0xEE, 80);
    EXPECT_EQ(call_std(Sound_ZeroFill, n, kSource + 1), 0) << "cdecl";
    EXPECT_EQ(ld8(kSource), 0xEEu);
    for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(ld8(kSource + 1 + i), 0u) << n;
    EXPECT_EQ(ld8(kSource + 1 + n), 0xEEu) << n;
  }
}

TEST_F(ChannelHelpersTest, SetListenerKeepsThePositionAndTheFrontAndSideAxes) {
  constexpr uint32_t kVecs = 0x740000;  // five vectors, 16 bytes apart
  // Vector v holds 10v + 1 to 10v + 3, so each value names its source: 21 comes from the third
  // argument and 41 from the fifth. The second and fourth, 11 and 31 onwards, must not turn up in
  // the manager.
  for (uint32_t v = 0; v < 5; ++v)
    put_floats(kVecs + 16 * v, {10.0f * v + 1, 10.0f * v + 2, 10.0f * v + 3});
  // 40 bytes are three vectors of 12 and one guard word, which is checked after the side axis.
  guest_fill(kManager + SoundChannelManager::kListenerPosition, 0xEE, 40);
  // The object pointer is a junk value, as the function finds the manager through the global and
  // does not use ECX.
  EXPECT_EQ(call_this(SoundChannelManager_SetListener, 0xDEADu, kVecs, kVecs + 16, kVecs + 32,
                      kVecs + 48, kVecs + 64),
            20);
  EXPECT_EQ(floats_at(kManager + SoundChannelManager::kListenerPosition, 3),
            (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(floats_at(kManager + SoundChannelManager::kListenerFront, 3),
            (std::vector<float>{21, 22, 23}));
  EXPECT_EQ(floats_at(kManager + SoundChannelManager::kListenerSide, 3),
            (std::vector<float>{41, 42, 43}));
  EXPECT_EQ(ld32(kManager + SoundChannelManager::kListenerSide + 12), 0xEEEEEEEEu);
}

TEST_F(ChannelHelpersTest, ForwardersContinueInAVirtualSlotWithTheStackUnchanged) {
  constexpr uint32_t kManagerTable = 0x750000;
  constexpr uint32_t kOwnTable = 0x751000;
  constexpr uint32_t kOwn = 0x752000;
  put_object(kManager, kManagerTable);
  st32(kManagerTable + 4 * SoundChannelManager::kSlotForwarded, 0x130000);
  put_object(kOwn, kOwnTable);
  st32(kOwnTable + 4 * SoundVoiceEngine::kSlotUpdatePlatformVoiceParams, 0x130100);
  // The two targets pop different amounts, 8 and 4. The forwarders jump and do not call, so the
  // target's own return cleans the caller's stack and its EAX reaches the caller. A forwarder that
  // popped anything itself would upset these numbers.
  auto& slot2 = fake(0x130000, "ManagerSlot2").pops(8).returns(5);
  auto& slot21 = fake(0x130100, "OwnSlot21").pops(4).returns(6);
  // Called on the engine, but the target must see the manager in ECX; the second forwarder below
  // keeps the object it was called with.
  EXPECT_EQ(call_this(SoundVoiceEngine_ForwardToChannelManagerSlot2, kEngine, 11u, 12u), 8);
  ASSERT_EQ(slot2.count(), 1u);
  EXPECT_EQ(slot2.call(0).ecx, kManager);
  EXPECT_EQ(slot2.call(0).args[0], 11u);
  EXPECT_EQ(slot2.call(0).args[1], 12u);
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(call_this(ForwardToOwnSlot21, kOwn, 13u), 4);
  ASSERT_EQ(slot21.count(), 1u);
  EXPECT_EQ(slot21.call(0).ecx, kOwn);
  EXPECT_EQ(slot21.call(0).args[0], 13u);
  EXPECT_EQ(c.g_eax, 6u);
}

}  // namespace channel_helpers_test
