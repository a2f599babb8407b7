/*
 * Runs the sound channel manager's guest functions on simulated guest memory, with the voice
 * engine's allocator, the lock, the mix and the sample source base replaced by recording fakes. A
 * fixture fills the memory with junk, constructs the manager over it and enables it, so that each
 * test starts from a known state. From there a sample record is registered into a slot, the slot
 * is played on a channel, and the slot is given back by unregistering or by a reset. Results are
 * read straight from the manager's memory and from the order and arguments of the recorded calls.
 */
#include "title/engine/sound/channels/sound_channel_manager.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/sound/mixer/sound_mixer.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace sound_channel_manager_test {

namespace a = guest_addr;
namespace d = guest_data;

constexpr uint32_t kManager = 0x600000;
constexpr uint32_t kEngine = 0x510000;
constexpr uint32_t kEngineTable = 0x511000;
constexpr uint32_t kMixer = 0x512000;
constexpr uint32_t kAllocBlock = 0x120000;
constexpr uint32_t kFreeBlock = 0x120100;
constexpr uint32_t kSourceReset = 0x120200;
constexpr uint32_t kBlocks = 0x3100000;  // engine blocks, 64 KB apart
constexpr uint32_t kRecord = 0x700000;   // a SoundSampleRecord

// Guest address of channel i. Its first word is the state word, which is why the tests read and
// write it both as channel(i) and through kState.
uint32_t channel(uint32_t i) {
  return kManager + SoundChannelManager::kChannels + i * SoundChannel::kSize;
}
// Guest address of sample slot i. The first word is the in-use mark, so a zero there means the
// slot is free.
uint32_t slot(uint32_t i) {
  return kManager + SoundChannelManager::kSampleSlots + i * SoundSampleSlot::kSize;
}

// Owns the setup shared by the tests: the three global instance pointers, an engine object with a
// two-entry fake table, and a constructed manager. Functions called without an object, such as the
// register and play-sample ones, work on the manager that the global points at.
class ChannelManagerTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    st32(d::SoundVoiceEngineInstance, kEngine);
    st32(d::SoundChannelManagerInstance, kManager);
    st32(d::SoundMixerInstance, kMixer);
    // The channel steps expected below depend on this rate: 22050 gives 512 and 44100 gives 1024.
    st32(kMixer + SoundMixer::kOutputRate, 44100);
    put_object(kEngine, kEngineTable);
    // Table entries are 4 bytes wide, so the slot number is scaled by 4 to reach the entry.
    st32(kEngineTable + 4 * SoundVoiceEngine::kSlotAllocBlock, kAllocBlock);
    st32(kEngineTable + 4 * SoundVoiceEngine::kSlotFreeBlock, kFreeBlock);
    // Hands out blocks 64 KB apart and fills the requested size with 0x5A, so code that forgets to
    // clear a block leaves visible junk. The step is fixed, so a request above 0x10000 bytes would
    // run into the next block.
    block_ =
        &fake(kAllocBlock, "AllocBlock").pops(8).does([this](GuestContext& g, const FakeCall& k) {
          g.g_eax = next_block_;
          guest_fill(next_block_, 0x5A, k.args[0]);
          next_block_ += 0x10000;
        });
    free_block_ = &fake(kFreeBlock, "FreeBlock").pops(4);
    fake(a::SoundSystem_Lock, "Lock");
    fake(a::SoundSystem_Unlock, "Unlock");
    mix_ = &fake(a::SoundChannel_ComputeMix, "ComputeMix");
    source_ctor_ =
        &fake(a::SampleSource_ctor, "SourceCtor").does([](GuestContext& g, const FakeCall& k) {
          st32(k.ecx, 0xBA5E);  // the base table, replaced by the derived one
          g.g_eax = k.ecx;
        });
    source_dtor_ = &fake(a::SampleSource_dtor, "SourceDtor");
    // The first entry of the derived table is the function that starting a channel calls on a new
    // source, so it must point at a fake before any start.
    st32(d::SampleSourceDerived_vtable, kSourceReset);
    reset_ = &fake(kSourceReset, "SourceReset");
    put_floats(d::SoundChannelDefaultFloat, {0.5f});
    put_floats(d::FloatHundred, {100.0f});
    // Junk goes in before the constructor runs. The 36 bytes over the three listener vectors must
    // survive it, while the 64 bytes at the head of the slot table must come out as zero.
    guest_fill(kManager + SoundChannelManager::kListenerPosition, 0x33, 36);
    guest_fill(kManager + SoundChannelManager::kSampleSlots, 0xEE, 64);
    EXPECT_EQ(call_this(SoundChannelManagerBase_ctor, kManager), 0);
    EXPECT_EQ(c.g_eax, kManager);
    // With this byte clear, registering answers -1 and playing a slot answers 0, so it has to be
    // set before a test can use either.
    st8(kManager + SoundChannelManager::kEnabled, 1);
    // Forgets the 32 block allocations made by the constructor. Later tests rely on this when they
    // take call(0) as their own first call.
    clear_calls();
  }
  // Builds a record with its data at 0x900000 and a loop start of 16, registers it and returns the
  // slot index. The index overwrites the data address in the record's second word, so the record
  // must be rebuilt before it is registered again; a refusal leaves 0xFFFFFFFF there.
  uint32_t register_sample(uint32_t flags, uint32_t rate, uint32_t length) {
    put_words(kRecord, {flags, 0x900000, 0, rate, length, 0, 16, 0});
    EXPECT_EQ(call_std(SoundChannelManager_RegisterSample, kRecord), 4);
    return ld32(kRecord + SoundSampleRecord::kDataOrSlot);
  }
  // Returns the address of the channel taken, or 0 when the manager refuses. The expected 8 is the
  // two stack arguments that the callee removes.
  uint32_t play_slot(uint32_t index, uint32_t mode) {
    EXPECT_EQ(call_this(SoundChannelManager_PlaySlot, kManager, index, mode), 8);
    return c.g_eax;
  }
  FakeGuestFunction* block_ = nullptr;
  FakeGuestFunction* free_block_ = nullptr;
  FakeGuestFunction* mix_ = nullptr;
  FakeGuestFunction* source_ctor_ = nullptr;
  FakeGuestFunction* source_dtor_ = nullptr;
  FakeGuestFunction* reset_ = nullptr;
  // Advances by 64 KB per allocation, so after construction it stands at kBlocks + 32 * 0x10000 =
  // 0x3300000.
  uint32_t next_block_ = kBlocks;
};

TEST_F(ChannelManagerTest, ConstructionLeavesEverySlotAndChannelFreeWithItsOwnClearedBlock) {
  EXPECT_EQ(ld32(kManager), d::SoundChannelManagerBase_vtable);
  EXPECT_EQ(next_block_, kBlocks + 32 * 0x10000) << "one block per channel";
  for (uint32_t i = 0; i < 32; ++i) {
    EXPECT_EQ(ld32(channel(i) + SoundChannel::kState), 0u);
    EXPECT_EQ(ld32(channel(i) + SoundChannel::kFloatBlock), kBlocks + 0x10000 * i);
    EXPECT_EQ(ld32(kBlocks + 0x10000 * i + 0x7FFC), 0u) << "the block is cleared";
  }
  for (uint32_t off = 0; off < 64; off += 4)
    EXPECT_EQ(ld32(kManager + SoundChannelManager::kSampleSlots + off), 0u);
  // 2047 is the last index of the table; 2048 is refused by the play test further down.
  EXPECT_EQ(ld32(slot(2047) + SoundSampleSlot::kLooping), 0u);
  EXPECT_EQ(ld32(kManager + SoundChannelManager::kCursor), 0u);
  EXPECT_EQ(ld32(kManager + SoundChannelManager::kActiveCount), 0u);
  // The last of the 36 junk bytes written before construction, so the whole stretch up to the end
  // of the side vector is covered.
  EXPECT_EQ(ld32(kManager + SoundChannelManager::kListenerSide + 8), 0x33333333u)
      << "the listener is not written";
}

TEST_F(ChannelManagerTest, RegisteringTakesSlotOneUpwardsAndRecordsTheIndex) {
  // Slot 0 is never the answer here, since the first index handed out is 1. The rate has a high
  // bit set on purpose: the slot keeps the low 16 bits, and 0x5622 is 22050.
  EXPECT_EQ(register_sample(1, 0x10005622, 5000), 1u);
  uint32_t s = slot(1);
  EXPECT_EQ(ld32(s + SoundSampleSlot::kInUse), 1u);
  EXPECT_EQ(ld32(s + SoundSampleSlot::kData), 0x900000u);
  EXPECT_EQ(ld32(s + SoundSampleSlot::kLength), 5000u);
  EXPECT_EQ(ld16(s + SoundSampleSlot::kRate), 0x5622u);
  EXPECT_EQ(ld32(s + SoundSampleSlot::kChannelCount), 1u);
  EXPECT_EQ(ld32(s + SoundSampleSlot::kLoopStart), 16u);
  EXPECT_EQ(ld8(s + SoundSampleSlot::kLooping), 1u);
  EXPECT_EQ(ld8(s + SoundSampleSlot::kOwnsBlock), 0u);
  // Every flag bit except bit 0 is set, so a test for any nonzero flag would wrongly report a
  // loop.
  EXPECT_EQ(register_sample(0xFFFFFFFE, 22050, 10), 2u);
  EXPECT_EQ(ld8(slot(2) + SoundSampleSlot::kLooping), 0u) << "only bit 0 makes it loop";
  st8(kManager + SoundChannelManager::kEnabled, 0);
  EXPECT_EQ(register_sample(1, 22050, 10), 0xFFFFFFFFu);
}

TEST_F(ChannelManagerTest, StartBindsTheSlotComputesTheMixAndMakesTheChannelActive) {
  uint32_t index = register_sample(0, 22050, 5000);
  uint32_t ch = channel(0);
  // Level and held mark are given values beforehand to prove that a start leaves them alone, while
  // the two cosines below are given values to prove that it zeroes them.
  put_floats(ch + SoundChannel::kLevel, {42.0f});
  st8(ch + SoundChannel::kHeld, 1);
  put_floats(ch + SoundChannel::kSideCosine, {0.25f, 0.5f});
  // These checks run inside the faked mix, the only moment at which the order can be seen. They
  // would be skipped silently if the mix were not called, which the call log at the end rules out.
  mix_->does([ch](GuestContext&, const FakeCall&) {
    EXPECT_EQ(ld32(ch + SoundChannel::kStep), 512u) << "the step is set before the mix";
    EXPECT_EQ(ld32(ch + SoundChannel::kState), 0u) << "not yet active";
  });
  EXPECT_EQ(call_this(SoundChannel_Start, ch, slot(index), 4u), 8);
  EXPECT_EQ(ld32(ch + SoundChannel::kSlot), slot(index));
  EXPECT_EQ(ld32(ch + SoundChannel::kSampleRate), 22050u);
  EXPECT_EQ(ld32(ch + SoundChannel::kPlaybackRate), 22050u);
  // The source advances half a sample per output sample: 22050 * 1024 / 44100 = 512.
  EXPECT_EQ(ld32(ch + SoundChannel::kStep), 512u);
  EXPECT_EQ(ld32(ch + SoundChannel::kLength), 5000u);
  EXPECT_EQ(ld32(ch + SoundChannel::kLoopStart), 16u);
  EXPECT_EQ(ld32(ch + SoundChannel::kData), 0x900000u);
  EXPECT_EQ(ld32(ch + SoundChannel::kDataChannels), 1u);
  EXPECT_EQ(ld32(ch + SoundChannel::kMode), 4u);
  EXPECT_EQ(ldf32(ch + SoundChannel::kSideCosine), 0.0f);
  EXPECT_EQ(ldf32(ch + SoundChannel::kFrontCosine), 0.0f);
  EXPECT_EQ(ldf32(ch + SoundChannel::kDefaultFloatA), 0.5f);
  EXPECT_EQ(ldf32(ch + SoundChannel::kDefaultFloatB), 0.5f);
  EXPECT_EQ(ldf32(ch + SoundChannel::kLevel), 42.0f) << "the level is the owner's";
  EXPECT_EQ(ld8(ch + SoundChannel::kHeld), 1u);
  EXPECT_EQ(ld32(ch + SoundChannel::kState), SoundChannel::kStateActive);
  uint32_t source = ld32(ch + SoundChannel::kSource);
  ASSERT_NE(source, 0u);
  EXPECT_EQ(heap_.size(source), SampleSource::kSize);
  // The faked base constructor left 0xBA5E here, so this value shows that the derived table was
  // stored after the base constructor returned.
  EXPECT_EQ(ld32(source), d::SampleSourceDerived_vtable);
  ASSERT_EQ(reset_->count(), 1u);
  EXPECT_EQ(reset_->call(0).ecx, source);
  // The source is allocated, constructed and reset before the lock is taken, which keeps heap work
  // outside the locked stretch. Registering adds nothing to this log.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ComputeMix", "MemAlloc", "SourceCtor",
                                                  "SourceReset", "Lock", "Unlock"}));
}

TEST_F(ChannelManagerTest, StartingAgainReplacesTheSourceAndALoopingSlotLoops) {
  uint32_t index = register_sample(1, 44100, 100);
  uint32_t ch = channel(5);
  EXPECT_EQ(call_this(SoundChannel_Start, ch, slot(index), 0u), 8);
  EXPECT_EQ(ld32(ch), SoundChannel::kStateActive | SoundChannel::kStateLooping);
  uint32_t first = ld32(ch + SoundChannel::kSource);
  clear_calls();
  EXPECT_EQ(call_this(SoundChannel_Start, ch, slot(index), 0u), 8);
  // A restart takes the lock twice. The first pair comes before the old source is destroyed and
  // freed, the second after the new one is ready, so neither the free nor the allocation happens
  // while the lock is held.
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"ComputeMix", "Lock", "Unlock", "SourceDtor", "MemFree",
                                      "MemAlloc", "SourceCtor", "SourceReset", "Lock", "Unlock"}));
  EXPECT_EQ(source_dtor_->call(0).ecx, first);
  EXPECT_FALSE(heap_.live(first));
  // The old source is freed before the new one is allocated, so this also relies on the fake heap
  // not handing the same address straight back.
  EXPECT_NE(ld32(ch + SoundChannel::kSource), first);
  EXPECT_EQ(ld32(ch + SoundChannel::kStep), 1024u);
}

TEST_F(ChannelManagerTest, StartWithoutASourceLeavesTheChannelFree) {
  uint32_t index = register_sample(1, 22050, 100);
  // From here each heap allocation answers null, so no source can be made, neither by the direct
  // start nor by the later play.
  alloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  EXPECT_EQ(call_this(SoundChannel_Start, channel(3), slot(index), 0u), 8);
  EXPECT_EQ(ld32(channel(3)), 0u);
  EXPECT_EQ(ld32(channel(3) + SoundChannel::kSource), 0u);
  EXPECT_EQ(reset_->count(), 0u);
  EXPECT_EQ(play_slot(index, 0), 0u) << "no channel is handed out without a source";
}

TEST_F(ChannelManagerTest, PlaySlotTakesAChannelAndSetsItsPositionalByte) {
  uint32_t index = register_sample(0, 22050, 100);
  struct Case {
    uint32_t mode;
    uint8_t positional;
  };
  // Modes 2 and 5 set the positional byte, 4 and 69 clear it. Earlier channels stay active, so
  // each case lands on the next channel.
  const Case cases[] = {{2, 1}, {4, 0}, {69, 0}, {5, 1}};
  uint32_t i = 0;
  for (const Case& k : cases) {
    uint32_t ch = play_slot(index, k.mode);
    EXPECT_EQ(ch, channel(i)) << "round robin";
    EXPECT_EQ(ld8(ch + SoundChannel::kPositional), k.positional) << "mode " << k.mode;
    EXPECT_EQ(ld32(ch + SoundChannel::kSlot), slot(index));
    EXPECT_EQ(ld32(ch), SoundChannel::kStateActive);
    ++i;
  }
}

TEST_F(ChannelManagerTest, PlaySlotRefusesWhenDisabledPastTheTableOrFull) {
  // 2048 is the first index past the table, and 0xFFFFFFFF is what a refused registration leaves
  // in its record, so playing such a record's index must be harmless.
  EXPECT_EQ(play_slot(2048, 0), 0u);
  EXPECT_EQ(play_slot(0xFFFFFFFF, 0), 0u);
  st8(kManager + SoundChannelManager::kEnabled, 0);
  EXPECT_EQ(play_slot(1, 0), 0u);
  st8(kManager + SoundChannelManager::kEnabled, 1);
  // Marking the state words by hand fills the table without starting anything, which keeps the mix
  // count at 0 for the final check.
  for (uint32_t i = 0; i < 32; ++i) st32(channel(i), SoundChannel::kStateActive);
  EXPECT_EQ(play_slot(1, 0), 0u);
  EXPECT_EQ(mix_->count(), 0u);
}

TEST_F(ChannelManagerTest, PlaySampleHoldsItsChannelOrAnswersMinusOne) {
  uint32_t index = register_sample(0, 22050, 100);
  EXPECT_EQ(call_std(SoundChannelManager_PlaySample, kRecord, 3u), 8);
  uint32_t ch = c.g_eax;
  EXPECT_EQ(ch, channel(0));
  EXPECT_EQ(ld8(ch + SoundChannel::kHeld), 1u);
  EXPECT_EQ(ld32(ch + SoundChannel::kSlot), slot(index));
  // The index a failed registration leaves behind. The answer is then -1, unlike playing a slot,
  // where a refusal is 0, so callers of the two must test for different values.
  st32(kRecord + SoundSampleRecord::kDataOrSlot, 0xFFFFFFFF);
  EXPECT_EQ(call_std(SoundChannelManager_PlaySample, kRecord, 3u), 8);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(channel(1)), 0u) << "no channel taken";
}

TEST_F(ChannelManagerTest, StreamChannelHasALoopingOwnedBlockAndIsHeldAtTheCeiling) {
  // The first argument is the rate, the third the block size in bytes and the last the mode. The
  // caller removes the arguments, hence the expected 0.
  EXPECT_EQ(call_std(SoundChannelManager_CreateStreamChannel, 22050u, 1u, 0x8000u, 2u), 0);
  uint32_t ch = c.g_eax;
  ASSERT_EQ(ch, channel(0));
  uint32_t s = slot(1);
  EXPECT_EQ(ld32(ch + SoundChannel::kSlot), s);
  EXPECT_EQ(ld8(s + SoundSampleSlot::kLooping), 1u);
  EXPECT_EQ(ld8(s + SoundSampleSlot::kOwnsBlock), 1u);
  uint32_t block = ld32(s + SoundSampleSlot::kData);
  EXPECT_EQ(block, kBlocks + 32 * 0x10000) << "the block after the 32 channel blocks";
  EXPECT_EQ(block_->call(0).args[0], 0x8000u);
  // The allocator filled these bytes with 0x5A, so zeros prove the clearing. ASSERT stops at the
  // first bad word instead of reporting up to 8192 of them.
  for (uint32_t off = 0; off < 0x8000; off += 4) ASSERT_EQ(ld32(block + off), 0u);
  EXPECT_EQ(ld32(ch), SoundChannel::kStateActive | SoundChannel::kStateLooping);
  EXPECT_EQ(ld8(ch + SoundChannel::kHeld), 1u);
  EXPECT_EQ(ldf32(ch + SoundChannel::kLevel), 100.0f);
  EXPECT_EQ(ld8(ch + SoundChannel::kPositional), 1u);
  EXPECT_EQ(ld32(ch + SoundChannel::kStep), 512u);

  st8(kManager + SoundChannelManager::kEnabled, 0);
  EXPECT_EQ(call_std(SoundChannelManager_CreateStreamChannel, 22050u, 1u, 0x8000u, 2u), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(slot(2)), 0u) << "no slot taken";
}

TEST_F(ChannelManagerTest, UnregisterFreesTheSlotAndItsOwnBlockAndStopsItsChannels) {
  EXPECT_EQ(call_std(SoundChannelManager_CreateStreamChannel, 22050u, 1u, 0x100u, 2u), 0);
  uint32_t stream = c.g_eax;
  uint32_t block = ld32(slot(1) + SoundSampleSlot::kData);
  // The stream was made without a record, so one is written by hand with slot index 1 in its
  // second word.
  put_words(kRecord, {0, 1});
  EXPECT_EQ(call_std(SoundChannelManager_UnregisterSample, kRecord), 4);
  ASSERT_EQ(free_block_->count(), 1u);
  EXPECT_EQ(free_block_->call(0).ecx, kEngine);
  EXPECT_EQ(free_block_->call(0).args[0], block);
  for (uint32_t off = 0; off < SoundSampleSlot::kSize; off += 4) EXPECT_EQ(ld32(slot(1) + off), 0u);
  EXPECT_EQ(ld32(kRecord + SoundSampleRecord::kDataOrSlot), 1u) << "the record keeps its index";
  EXPECT_EQ(ld32(stream), 0u) << "a channel is never mixed from given-back data";

  // Indices outside the table must be ignored: the count of freed blocks stays at 1 afterwards.
  for (uint32_t index : {2048u, 0xFFFFFFFFu}) {
    st32(kRecord + SoundSampleRecord::kDataOrSlot, index);
    EXPECT_EQ(call_std(SoundChannelManager_UnregisterSample, kRecord), 4);
  }
  EXPECT_EQ(free_block_->count(), 1u);
}

TEST_F(ChannelManagerTest, ResetFreesEverySlotRestoresTheListenerAndSweeps) {
  put_floats(d::ListenerDefaultVector, {1.0f, 2.0f, 3.0f});
  // Goes into slot 1 with data that the slot does not own, while the stream below takes slot 2
  // with a block it does own. Only the second may reach the engine's free function.
  register_sample(0, 22050, 100);
  EXPECT_EQ(call_std(SoundChannelManager_CreateStreamChannel, 22050u, 1u, 0x100u, 2u), 0);
  uint32_t owned = ld32(slot(2) + SoundSampleSlot::kData);
  st32(slot(0) + SoundSampleSlot::kInUse, 1);  // slot 0 is cleared too
  // A channel that is both finished and active, bound to slot 1, must end up free as well.
  st32(channel(9), SoundChannel::kStateFinished | SoundChannel::kStateActive);
  st32(channel(9) + SoundChannel::kSlot, slot(1));
  EXPECT_EQ(call_this(SoundChannelManager_Reset, kManager), 0);
  for (uint32_t field : {SoundChannelManager::kListenerPosition,
                         SoundChannelManager::kListenerFront, SoundChannelManager::kListenerSide})
    EXPECT_EQ(floats_at(kManager + field, 3), (std::vector<float>{1, 2, 3}));
  for (uint32_t i : {0u, 1u, 2u}) EXPECT_EQ(ld32(slot(i)), 0u) << i;
  ASSERT_EQ(free_block_->count(), 1u);
  EXPECT_EQ(free_block_->call(0).args[0], owned);
  EXPECT_EQ(ld32(channel(9)), 0u);
  EXPECT_EQ(ld32(channel(0)), 0u) << "the stream channel on the given-back block";
  EXPECT_EQ(ld32(kManager + SoundChannelManager::kActiveCount), 0u) << "the sweep ran";

  st8(kManager + SoundChannelManager::kEnabled, 0);
  st32(slot(1), 1);
  // Zero differs from the default vector's 1.0, so a reset that ignored the enabled byte would
  // show up here.
  st32(kManager + SoundChannelManager::kListenerPosition, 0);
  EXPECT_EQ(call_this(SoundChannelManager_Reset, kManager), 0);
  EXPECT_EQ(ld32(slot(1)), 1u) << "a disabled manager resets nothing";
  EXPECT_EQ(ld32(kManager + SoundChannelManager::kListenerPosition), 0u);
}

}  // namespace sound_channel_manager_test
