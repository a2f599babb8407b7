/*
 * Checks the sound manager and its dispatcher on guest memory laid out by hand, with the routines
 * around them replaced by fakes that record their calls. A first group covers building, destroying
 * and the start-up command. The submit fixture then follows a filled buffer from the manager into
 * the dispatcher's slot 2 and on to the run, update and sweep calls, and the last fixture drives
 * the real dispatcher routines over their two slot buffers. Results are read from object fields,
 * EAX, recorded arguments and the ordered call log. The number call_this gives back is compared
 * with the stack bytes of the routine's arguments, four per word.
 */
#include "title/engine/sound/manager/sound_manager.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/engine/sound/disc/read_scheduler.h"
#include "title/engine/sound/output/sample_memory.h"
#include "title/engine/sound/queue/sound_commands.h"
#include "title/engine/sound/queue/sound_queue.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_objects_3.h"

namespace sound_manager_test {

// Fixed guest addresses, 0x10000 apart, at which the tests place their objects without an
// allocator.
constexpr uint32_t kManager = 0x500000;
constexpr uint32_t kDispatcher = 0x510000;
constexpr uint32_t kEngine = 0x520000;
constexpr uint32_t kChannels = 0x530000;
constexpr uint32_t kBatch = 0x540000;

class SoundManagerTest : public GuestTest {};

TEST_F(SoundManagerTest, ConstructorBuildsTheBuffersAndTheDispatcher) {
  auto& queue_ctor = fake(guest_addr::SoundQueue_ctor, "QueueCtor");
  // The allocator hands out 0x1000000, 0x1010000 and 0x1020000 in turn, so the address found in a
  // field tells which of the three allocations it came from.
  uint32_t next = 0x1000000;
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").does(
      [&next](GuestContext& g, const FakeCall&) {
        g.g_eax = next;
        next += 0x10000;
      });
  // Slot 1 holds the real initialiser, because the constructor reaches it through the table and
  // the slot checks at the end depend on its work. Slot 0 stays zero as nothing is destroyed here.
  put_vtable(guest_data::SoundDispatcher_vtable, {0, guest_addr::SoundDispatcher_Init});
  EXPECT_EQ(call_this(SoundManager_ctor, kManager), 0);
  EXPECT_EQ(c.g_eax, kManager);
  EXPECT_EQ(queue_ctor.call(0).ecx, kManager);
  // The order matters: two queue buffers of 0x3000 bytes come first, then the dispatcher's 196
  // bytes, which is why the dispatcher is looked for at 0x1020000 below.
  ASSERT_EQ(alloc.count(), 3u);
  EXPECT_EQ(alloc.call(0).args[0], 0x3000u);
  EXPECT_EQ(alloc.call(1).args[0], 0x3000u);
  EXPECT_EQ(alloc.call(2).args[0], 196u);
  EXPECT_EQ(alloc.call(2).args[1], 0u);
  EXPECT_EQ(ld32(kManager), guest_data::SoundManager_vtable);
  EXPECT_EQ(ld32(kManager + SoundQueue::kBuffers), 0x1000000u);
  EXPECT_EQ(ld32(kManager + SoundQueue::kBuffers + 4), 0x1010000u);
  // Writing starts at buffer 0 with a fill of zero, so pointer, index and fill agree from the
  // outset.
  EXPECT_EQ(ld32(kManager + SoundQueue::kWritePointer), 0x1000000u);
  EXPECT_EQ(ld32(kManager + SoundQueue::kBufferIndex), 0u);
  EXPECT_EQ(ld32(kManager + SoundQueue::kFill), 0u);
  const uint32_t d = 0x1020000;
  EXPECT_EQ(ld32(guest_data::SoundDispatcherInstance), d);
  EXPECT_EQ(ld32(d), guest_data::SoundDispatcher_vtable);
  // Initialised through its slot 1: both slots free over the static buffers, 0x49CC00 first.
  EXPECT_EQ(ld32(d + SoundDispatcher::kSlotBuffers),
            guest_data::SoundDispatchSlotBuffers + 0x3000);
  EXPECT_EQ(ld32(d + SoundDispatcher::kSlotBuffers + 4), guest_data::SoundDispatchSlotBuffers);
  EXPECT_EQ(ld32(d + SoundDispatcher::kPending), 0u);
  EXPECT_EQ(ld32(d + SoundDispatcher::kPending + 4), 0u);
}

TEST_F(SoundManagerTest, DeletingDestructorRunsTheQueueDestructorAndFreesOnBitZero) {
  auto& dtor = fake(guest_addr::SoundQueue_dtor, "QueueDtor");
  auto& mem_free = fake(guest_addr::MemFree, "MemFree");
  for (uint32_t flags : {0u, 1u}) {
    // Clearing the table word before each round proves that the destructor stores the manager's
    // table again itself, whatever the flag.
    st32(kManager, 0);
    EXPECT_EQ(call_this(SoundManager_DeletingDtor, kManager, flags), 4);
    EXPECT_EQ(c.g_eax, kManager);
    EXPECT_EQ(ld32(kManager), guest_data::SoundManager_vtable);
  }
  // Both rounds run the queue destructor, but only flag 1 releases the memory, hence two
  // destructor calls against one free.
  EXPECT_EQ(dtor.count(), 2u);
  ASSERT_EQ(mem_free.count(), 1u);
  EXPECT_EQ(mem_free.call(0).args[0], kManager);
}

TEST_F(SoundManagerTest, PostStartupPointsAtTheStatusBlockAndQueuesCommandOne) {
  st32(guest_data::SoundVoiceEngineInstance, kEngine);
  std::vector<uint32_t> record;
  fake(guest_addr::SoundQueue_Append, "Append").pops(4).does(
      [&record](GuestContext&, const FakeCall& k) {
        record = {ld32(k.args[0]), ld32(k.args[0] + 4)};
        EXPECT_EQ(k.args[0], kManager + SoundQueue::kScratch);
      });
  EXPECT_EQ(call_this(SoundManager_PostStartup, kManager), 0);
  EXPECT_EQ(ld32(kManager + SoundQueue::kStatus), kEngine + 1256);
  EXPECT_EQ(record, (std::vector<uint32_t>{1, 8}));
}

// Wires a manager, dispatcher, engine and channel manager together for a submit. The outside calls
// are fakes, so the call log shows the order in which the submit makes them.
class SoundSubmitTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::SoundDispatcherInstance, kDispatcher);
    st32(guest_data::SoundVoiceEngineInstance, kEngine);
    st32(guest_data::SoundChannelManagerInstance, kChannels);
    st8(kChannels + SoundChannelManager::kEnabled, 1);
    // Only slot 2, the accept entry, is filled in the dispatcher's table; it leads to the fake at
    // 0x560000.
    put_vtable(0x550000, {0, 0, 0x560000});
    st32(kDispatcher, 0x550000);
    st32(kManager + SoundQueue::kBuffers, 0x570000);
    st32(kManager + SoundQueue::kBuffers + 4, 0x580000);
    // Index 1 is chosen so that a submit that took the first buffer regardless of the index would
    // pass 0x570000 and fail.
    st32(kManager + SoundQueue::kBufferIndex, 1);
    // Like the real command, the fake makes the fill grow by 8 bytes. A test can thus tell whether
    // the submit reads the fill before or after closing the buffer.
    cmd27_ = &fake(guest_addr::SoundQueue_PostCmd27, "Cmd27").does([](GuestContext&,
                                                                       const FakeCall& k) {
      st32(k.ecx + SoundQueue::kFill, ld32(k.ecx + SoundQueue::kFill) + 8);
    });
    accept_ = &fake(0x560000, "Accept").pops(8);
    fake(guest_addr::ReadScheduler_UpdateEntry, "ReadPass").returns(0);
    run_ = &fake(guest_addr::SoundDispatcher_Run, "Run");
    update_ = &fake(guest_addr::SoundVoiceEngine_Update, "Update");
    sweep_ = &fake(guest_addr::SoundChannelManager_SweepChannels, "Sweep");
  }
  FakeGuestFunction* cmd27_ = nullptr;
  FakeGuestFunction* accept_ = nullptr;
  FakeGuestFunction* run_ = nullptr;
  FakeGuestFunction* update_ = nullptr;
  FakeGuestFunction* sweep_ = nullptr;
};

TEST_F(SoundSubmitTest, ClosesAndHandsOverTheBufferThenRunsTheEngine) {
  st32(kManager + SoundQueue::kFill, 100);
  // The low byte starts at zero, so the 1 expected in AL must come from the submit. The upper
  // bytes are left out of the check.
  c.g_eax = 0xFFFFFF00u;
  EXPECT_EQ(call_this(SoundManager_Submit, kManager, 0u), 4);
  EXPECT_EQ(c.g_eax & 0xFF, 1u);
  // The closing command has to come before the hand-over, or the batch would lack its end; the run
  // follows the hand-over so that it can take up the new batch.
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Cmd27", "Accept", "ReadPass", "Run", "Update", "Sweep"}));
  EXPECT_EQ(accept_->call(0).ecx, kDispatcher);
  EXPECT_EQ(accept_->call(0).args[0], 0x580000u);  // the buffer being filled
  EXPECT_EQ(accept_->call(0).args[1], 108u);       // its fill with command 27
  EXPECT_EQ(run_->call(0).ecx, kDispatcher);
  EXPECT_EQ(update_->call(0).ecx, kEngine);
  EXPECT_EQ(sweep_->call(0).ecx, kChannels);
}

// No fill is set, so neither command 27 nor the accept call may appear in the log. The argument
// and the enabled byte change together here; the test above passes argument 0 with the byte at 1
// and still sees the sweep, so the byte decides it.
TEST_F(SoundSubmitTest, AnEmptyBufferIsNotHandedOverButTheEngineStillRuns) {
  for (uint32_t wait : {0u, 1u}) {
    clear_calls();
    st8(kChannels + SoundChannelManager::kEnabled, static_cast<uint8_t>(wait));
    EXPECT_EQ(call_this(SoundManager_Submit, kManager, wait), 4);
    EXPECT_EQ(c.al(), 1);
    std::vector<std::string> want = {"ReadPass", "Run", "Update"};
    if (wait == 1) want.push_back("Sweep");  // only while the channel manager is enabled
    EXPECT_EQ(call_log(), want);
  }
}

TEST_F(SoundSubmitTest, CopyReadStatsPublishesTheSchedulerAndSampleMemoryFigures) {
  const uint32_t s = guest_data::ReadSchedulerInstance;
  // The fourth word, 12345, lands at engine offset 1876, ahead of the three shares at 1880 to
  // 1888, so the words are not copied as one block.
  put_words(s + ReadScheduler::kShare0, {10, 20, 70, 12345});
  fake(guest_addr::ReadScheduler_UpdateEntry, "ReadPass").returns(0x77);
  st32(guest_data::SampleMemoryPoolInstance, 0x590000);
  st32(0x590000 + SampleMemoryPool::kTotal, 0x800000);
  auto& used = fake(guest_addr::SampleMemoryPool_UsedBytes, "Used").returns(0x300000);
  EXPECT_EQ(call_std(SoundManager_CopyReadStats), 0);
  // EAX still carries the scheduler pass's 0x77 on return, not the pool's used bytes.
  EXPECT_EQ(c.g_eax, 0x77u);
  EXPECT_EQ(ld32(kEngine + 1880), 10u);
  EXPECT_EQ(ld32(kEngine + 1884), 20u);
  EXPECT_EQ(ld32(kEngine + 1888), 70u);
  EXPECT_EQ(ld32(kEngine + 1876), 12345u);
  // The first pool word is total minus used: 0x800000 - 0x300000 = 0x500000. The second is the
  // used figure, and the pool is asked once for each, giving two calls.
  EXPECT_EQ(ld32(kEngine + 1940), 0x500000u);
  EXPECT_EQ(ld32(kEngine + 1944), 0x300000u);
  EXPECT_EQ(used.count(), 2u);
  // Without a pool the two words stay.
  st32(guest_data::SampleMemoryPoolInstance, 0);
  // A marker of 1 shows that the word is left alone, rather than cleared, when there is no pool.
  st32(kEngine + 1940, 1);
  call_std(SoundManager_CopyReadStats);
  EXPECT_EQ(ld32(kEngine + 1940), 1u);
  EXPECT_EQ(used.count(), 2u);
}

// Runs the real initialiser to free both slots, then fills the batch with 0xC0 to 0xCF. A copied
// byte therefore names its source offset: 0xC9 came from offset 9.
class SoundDispatcherObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    call_this(SoundDispatcher_Init, kDispatcher);
    for (uint32_t i = 0; i < 16; ++i) st8(kBatch + i, static_cast<uint8_t>(0xC0 + i));
  }
};

TEST_F(SoundDispatcherObjectTest, AcceptCopiesIntoTheFirstFreeSlot) {
  const uint32_t b0 = guest_data::SoundDispatchSlotBuffers + 0x3000;
  const uint32_t b1 = guest_data::SoundDispatchSlotBuffers;
  // The filler bytes expose a copy that runs past the requested length.
  guest_fill(b0, 0xEE, 16);
  EXPECT_EQ(call_this(SoundDispatcher_Accept, kDispatcher, kBatch, 10u), 8);
  EXPECT_EQ(ld32(kDispatcher + SoundDispatcher::kPending), b0);
  EXPECT_EQ(ld8(b0 + 9), 0xC9u);
  EXPECT_EQ(ld8(b0 + 10), 0xEEu);  // exactly `bytes` bytes
  // Slot 0 is still pending, so this batch goes to slot 1; starting at offset 4 makes its first
  // byte 0xC4.
  call_this(SoundDispatcher_Accept, kDispatcher, kBatch + 4, 8u);
  EXPECT_EQ(ld32(kDispatcher + SoundDispatcher::kPending + 4), b1);
  EXPECT_EQ(ld8(b1), 0xC4u);
  // Slot 0 freed again: the next batch goes there.
  st32(kDispatcher + SoundDispatcher::kPending, 0);
  // Slot 1 stays pending throughout, and the source offset of 8 makes 0xC8 the proof that slot 0's
  // old contents were overwritten.
  call_this(SoundDispatcher_Accept, kDispatcher, kBatch + 8, 4u);
  EXPECT_EQ(ld8(b0), 0xC8u);
}

TEST_F(SoundDispatcherObjectTest, AcceptWithBothSlotsPendingStopsInsteadOfHanging) {
  fake(guest_addr::EmptyFunction, "EmptyFunction");
  // A slot counts as taken for any word other than zero, so 1 serves here although it is no buffer
  // address.
  st32(kDispatcher + SoundDispatcher::kPending, 1);
  st32(kDispatcher + SoundDispatcher::kPending + 4, 1);
  // The death check runs the call in a child process and needs the routine's name in the error
  // output, which ties the stop to this routine.
  EXPECT_DEATH(call_this(SoundDispatcher_Accept, kDispatcher, kBatch, 8u), "SoundDispatcher_Accept");
}

TEST_F(SoundDispatcherObjectTest, BaseConstructorAndDestructorsStoreTheBaseTable) {
  auto& mem_free = fake(guest_addr::MemFree, "MemFree");
  EXPECT_EQ(call_this(SoundDispatcherBase_ctor, kDispatcher), 0);
  EXPECT_EQ(c.g_eax, kDispatcher);
  EXPECT_EQ(ld32(kDispatcher), guest_data::SoundDispatcherBase_vtable);
  // The table word is zeroed between calls so that a value left by the previous one cannot satisfy
  // the check.
  st32(kDispatcher, 0);
  EXPECT_EQ(call_this(SoundDispatcherBase_dtor, kDispatcher), 0);
  EXPECT_EQ(ld32(kDispatcher), guest_data::SoundDispatcherBase_vtable);
  st32(kDispatcher, 0);
  EXPECT_EQ(call_this(SoundDispatcher_DeletingDtor, kDispatcher, 1u), 4);
  // Destroying through the derived entry ends with the base table in place. Flag 1 also frees the
  // object, while flag 0 in the next call does not, which accounts for the single free.
  EXPECT_EQ(ld32(kDispatcher), guest_data::SoundDispatcherBase_vtable);
  EXPECT_EQ(call_this(SoundDispatcherBase_DeletingDtor, kDispatcher, 0u), 4);
  ASSERT_EQ(mem_free.count(), 1u);
  EXPECT_EQ(mem_free.call(0).args[0], kDispatcher);
}

}  // namespace sound_manager_test
